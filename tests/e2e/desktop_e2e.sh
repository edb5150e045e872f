#!/usr/bin/env bash
# The real program in a real X server: first start opens the help, the help
# is closed, 10 columns are set, Start, a workbook path is typed into the file
# dialog, the final message is accepted, the clipboard is read, the window is
# closed and the settings file is looked at.
#
#   desktop_e2e.sh <program> <help file> <folder for the screenshot>
#
# Exit 77 (skipped) when the X tools are not installed.
set -euo pipefail

program=$1
help_file=$2
shots=$3

here=$(dirname "$0")
. "$here/e2e_common.sh"
skip_unless Xvfb openbox xdotool xclip import
skip_unless_openpyxl
on_failure() { screenshot "$shots/e2e_failure.png"; }

# The program and its help file in a folder of their own.
install_program "$program" "$help_file"

# A workbook with the values 1 … 25 in column A. Its path stays Latin:
# xdotool types other letters through keycodes it remaps on the fly, and
# drops one now and then; Cyrillic paths are covered by the window and run
# tests.
book="$work/books/results 1.xlsx"
make_workbook "$book" 25

start_x_session

background "$work/tabulon.log" "$work/bin/tabulon"
app=$last_pid

# First start: the help opens by itself.
help=$(find_window ' - Справка$') || fail "the help did not open on the first start"
main=$(find_window '^Tabulon v\.1\.2 FINAL, 2014 г\.$') || fail "no main window"
sleep 0.5
screenshot "$shots/e2e_first_start.png"
xdotool windowactivate --sync "$help" key alt+F4
window_gone ' - Справка$' || fail "the help did not close"
sleep 0.5
screenshot "$shots/e2e_main_window.png"

# 10 columns.
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 44 65 click 1
sleep 0.2
xdotool key ctrl+a
xdotool type --delay 50 "10"
sleep 0.2

# Start, and the workbook typed into the file dialog.
xdotool mousemove --window "$main" 44 16 click 1
dialog=$(find_window '^Открыть файл \.XLS\*$') || fail "the file dialog did not open"
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$book"
sleep 0.3
xdotool key Return

# The final message.
box=$(find_window '^Tabulon v\.1\.2 FINAL$') || fail "no final message"
sleep 0.3
screenshot "$shots/e2e_final_message.png"
xdotool windowactivate --sync "$box" key Return
window_gone '^Tabulon v\.1\.2 FINAL$' || fail "the message did not close"

# The clipboard offers the three forms of the table.
targets=$(xclip -selection clipboard -o -t TARGETS)
for target in text/html text/rtf text/plain; do
  grep -qx "$target" <<<"$targets" || fail "the clipboard does not offer $target (it offers: $targets)"
done
html=$(xclip -selection clipboard -o -t text/html)
grep -q '<table' <<<"$html" || fail "no table in the HTML"
grep -q '>25<' <<<"$html" || fail "the last value is not in the HTML"
rtf=$(xclip -selection clipboard -o -t text/rtf)
grep -q '\\trowd' <<<"$rtf" || fail "no table rows in the RTF"
expect_text_table "$(xclip -selection clipboard -o -t text/plain)"

where() {  # where <window>: its position as xdotool reports it
  xdotool getwindowgeometry "$1" | sed -n 's/^ *Position: \([-0-9]*,[-0-9]*\).*/\1/p'
}

# Moved somewhere else, then closed: closing saves the settings.
xdotool windowmove --sync "$main" 100 120 || true
sleep 0.5
moved=$(where "$main")
xdotool windowactivate --sync "$main" key alt+F4
ends_with_status_0 "$app" "the program"

expect_settings '^Main_Form_Check_save=0$' '^Main_Form_Text_font=3$' '^Main_Form_Text_cells=10$' \
                '^Form_Left=-\?[0-9]\+$' '^Form_Top=-\?[0-9]\+$'
# The next start: no help by itself, the window where it was left.
background "$work/tabulon2.log" "$work/bin/tabulon"
app=$last_pid
main=$(find_window '^Tabulon v\.1\.2 FINAL, 2014 г\.$') || fail "no main window at the second start"
sleep 1
if xdotool search --onlyvisible --name ' - Справка$' >/dev/null 2>&1; then fail "the help opened again"; fi
again=$(where "$main")
echo "window left at $moved, back at $again"
[ "$again" = "$moved" ] || fail "the window came back at $again, not at $moved"
xdotool windowactivate --sync "$main" key alt+F4
ends_with_status_0 "$app" "the second run"
echo "passed"
