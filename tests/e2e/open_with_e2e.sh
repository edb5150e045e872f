#!/usr/bin/env bash
# "Open with" in a real X server: the program started with a workbook's path,
# as a file manager starts it, converts it at once and leaves the table on
# the clipboard; two files get the message that asks for one; an unknown
# option is refused before any window.
#
#   open_with_e2e.sh <program> <help file> <folder for the screenshots>
#
# Exit 77 (skipped) when the X tools are not installed.
set -euo pipefail

here=$(dirname "$0")
. "$here/e2e_common.sh"
program=$1
help_file=$2
shots=$3

skip_unless Xvfb openbox xdotool xclip xprop import
skip_unless_openpyxl

on_failure() { screenshot "$shots/open_with_failure.png"; }

install_program "$program" "$help_file"
write_settings 0 10
# Cyrillic and a space in the path: it is handed over as an argument, not
# typed.
book="$work/books/Опыты/Опыт 1.xlsx"
make_workbook "$book" 25

start_x_session

main_title='^Tabulon v\.1\.2 FINAL, 2014 г\.$'
box_title='^Tabulon v\.1\.2 FINAL$'

# An option of no one's: refused on the console, with status 2, no window.
status=0
out=$("$work/bin/tabulon" --открыть "$book" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ended with status $status: $out"
grep -q 'неизвестный параметр «--открыть»' <<<"$out" || fail "no message for the unknown option: $out"

# The workbook by a path relative to the current folder, as a shell user
# gives it; the conversion starts by itself and ends in the final message.
background "$work/tabulon.log" env -C "$work/books" "$work/bin/tabulon" "Опыты/Опыт 1.xlsx"
app=$last_pid
main=$(find_window "$main_title") || fail "no main window"
# The window's X11 class is the one the desktop entry names, so that a dock
# finds the entry (its name and icon) for it.
desktop_entry="$(dirname "$help_file")/org.example.Tabulon.desktop"
wm_class=$(grep '^StartupWMClass=' "$desktop_entry" | cut -d= -f2)
[ -n "$wm_class" ] || fail "the desktop entry names no StartupWMClass"
xprop -id "$main" WM_CLASS | grep -q "= \"tabulon\", \"$wm_class\"\$" ||
  fail "the window's class is not the entry's $wm_class: $(xprop -id "$main" WM_CLASS)"
box=$(find_window "$box_title") || fail "no final message after starting with a workbook"
sleep 0.3
screenshot "$shots/open_with_final_message.png"

# The table is on the clipboard while the message is up, in its three forms.
targets=$(xclip -selection clipboard -o -t TARGETS) || fail "nothing on the clipboard"
for target in text/html text/rtf text/plain; do
  grep -qx "$target" <<<"$targets" || fail "the clipboard does not offer $target (it offers: $targets)"
done
expect_text_table "$(xclip -selection clipboard -o -t text/plain)"
grep -q '>25<' <<<"$(xclip -selection clipboard -o -t text/html)" || fail "the last value is not in the HTML"

xdotool windowactivate --sync "$box" key Return
window_gone "$box_title" || fail "the message did not close"
# Saving was not ticked: nothing beside the workbook.
[ "$(ls "$work/books/Опыты")" = "Опыт 1.xlsx" ] || fail "files beside the workbook: $(ls "$work/books/Опыты")"
xdotool windowactivate --sync "$main" key alt+F4
ends_with_status_0 "$app" "the program"

# Two workbooks: a message asks for one, nothing is converted. The program
# that owned the clipboard has ended, and nothing takes its place.
make_workbook "$work/books/Опыты/Опыт 2.xlsx" 5
background "$work/tabulon2.log" "$work/bin/tabulon" "$book" "$work/books/Опыты/Опыт 2.xlsx"
app=$last_pid
main=$(find_window "$main_title") || fail "no main window with two workbooks"
box=$(find_window "$box_title") || fail "no message for two workbooks"
sleep 0.3
screenshot "$shots/open_with_two_workbooks.png"
if xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1; then fail "a table was put on the clipboard for two workbooks"; fi
xdotool windowactivate --sync "$box" key Return
window_gone "$box_title" || fail "the message for two workbooks did not close"
xdotool windowactivate --sync "$main" key alt+F4
ends_with_status_0 "$app" "the program with two workbooks"
echo "passed"
