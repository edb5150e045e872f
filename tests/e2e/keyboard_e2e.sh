#!/usr/bin/env bash
# The real program in a real X server, by keyboard alone: the help that opens
# on the first start closes with Escape; Tab goes to the columns field, 10 is
# typed, Tab to the font field, 10,5 typed key by key; Tab past the check box
# and the link to Start, Return;
# the workbook path typed into the file dialog, Return; the final message
# closed with Return; Return on Help opens the help, Escape closes it. The
# clipboard and the settings file then hold what was typed.
#
#   keyboard_e2e.sh <program> <help file> <folder for the screenshots>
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
on_failure() { screenshot "$shots/keyboard_failure.png"; }

install_program "$program" "$help_file"

# The values 1 … 25 in column A, under a Latin path (xdotool types other
# letters unreliably).
book="$work/books/keys.xlsx"
make_workbook "$book" 25

start_x_session

keys() {  # keys <key>...: pressed one after another on the focused window
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.15
  done
}

background "$work/tabulon.log" "$work/bin/tabulon"
app=$last_pid

# The help of the first start closes with Escape.
help=$(find_window ' - Справка$') || fail "the help did not open on the first start"
main=$(find_window '^Tabulon v\.1\.2 FINAL, 2014 г\.$') || fail "no main window"
sleep 0.5
xdotool windowactivate --sync "$help"
keys Escape
window_gone ' - Справка$' || fail "Escape did not close the help"
sleep 0.5

# The focus is back on Help. Tab, Tab: the columns field, its text selected.
xdotool windowactivate --sync "$main"
sleep 0.3
keys Tab Tab
xdotool type --delay 80 "10"
sleep 0.2
# Tab: the font field. A fraction typed key by key keeps its comma.
keys Tab
xdotool type --delay 80 "10,5"
sleep 0.2
screenshot "$shots/keyboard_fields.png"
# Tab past the check box, the link and Help to Start; Return opens the file
# dialog.
keys Tab Tab Tab Tab Return
dialog=$(find_window '^Открыть файл \.XLS\*$') || fail "Return on Start did not open the file dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$book"
sleep 0.3
keys Return

# The final message closes with Return.
box=$(find_window '^Tabulon v\.1\.2 FINAL$') || fail "no final message"
sleep 0.3
screenshot "$shots/keyboard_final_message.png"
xdotool windowactivate --sync "$box"
keys Return
window_gone '^Tabulon v\.1\.2 FINAL$' || fail "Return did not close the final message"

# The table as typed: 10 columns, the font 10.5 points, the header's blanks.
expect_text_table "$(xclip -selection clipboard -o -t text/plain)"
html=$(xclip -selection clipboard -o -t text/html)
grep -q 'font-size:10\.5pt;' <<<"$html" || fail "the HTML does not carry the font of 10,5 points"
grep -q '<b>&nbsp;10</b>' <<<"$html" || fail "the HTML header lost its blank"

# Back in the main window the focus is on Start: Shift+Tab to Help, Return
# opens the help, Escape closes it again.
xdotool windowactivate --sync "$main"
sleep 0.3
keys shift+Tab Return
find_window ' - Справка$' >/dev/null || fail "Return on Help did not open the help"
sleep 0.3
keys Escape
window_gone ' - Справка$' || fail "Escape did not close the help"

# Closed, the window saves the fields as typed.
xdotool windowactivate --sync "$main" key alt+F4
ends_with_status_0 "$app" "the program"
expect_settings '^Main_Form_Text_font=10,5$' '^Main_Form_Text_cells=10$'
echo "passed"
