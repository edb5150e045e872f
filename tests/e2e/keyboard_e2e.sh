#!/usr/bin/env bash
# The real program in a real X server, by keyboard alone: the help that opens
# on the first start closes with Escape; Tab goes to the columns field, 10 is
# typed, Tab to the font field, 10,5 typed key by key; Tab to Start, Return;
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

# Debian's Python, which has python3-openpyxl.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

for tool in Xvfb openbox xdotool xclip import "$python"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
if ! "$python" -c 'import openpyxl' 2>/dev/null; then
  echo "skipped: python3-openpyxl is not installed"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then import -window root "$shots/keyboard_failure.png" 2>/dev/null || true; fi
  if [ -s "$work/tabulon.log" ]; then echo "--- the program's output:" >&2; cat "$work/tabulon.log" >&2; fi
  exit 1
}

# A private home, so that nothing of the user's is read or written.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset LC_ALL LC_NUMERIC LANGUAGE QT_QPA_PLATFORM
export LANG=ru_RU.UTF-8
export QT_QPA_PLATFORM=xcb
# Under AddressSanitizer: libxkbcommon-x11 hands strndup() keymap names that
# are not NUL-terminated within their length (see desktop_e2e.sh).
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi

mkdir -p "$work/bin"
cp "$program" "$work/bin/tabulon"
cp "$help_file" "$work/bin/Справка.txt"

# The values 1 … 25 in column A, under a Latin path (xdotool types other
# letters unreliably).
mkdir -p "$work/books"
book="$work/books/keys.xlsx"
"$python" - "$book" <<'PY'
import sys, openpyxl
book = openpyxl.Workbook()
for row in range(1, 26):
    book.active.cell(row=row, column=1).value = row
book.save(sys.argv[1])
PY

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

find_window() {  # find_window <regex>: the id of the visible window whose name matches
  local id=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
window_gone() {  # window_gone <regex>
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
keys() {  # keys <key>...: pressed one after another on the focused window
  for k in "$@"; do
    xdotool key --clearmodifiers "$k"
    sleep 0.15
  done
}

"$work/bin/tabulon" >"$work/tabulon.log" 2>&1 &
app=$!
pids+=($app)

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
import -window root "$shots/keyboard_fields.png" || true
# Tab past the check box and Help to Start; Return opens the file dialog.
keys Tab Tab Tab Return
dialog=$(find_window '^Открыть файл \.XLS\*$') || fail "Return on Start did not open the file dialog"
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "$book"
sleep 0.3
keys Return

# The final message closes with Return.
box=$(find_window '^Tabulon v\.1\.2 FINAL$') || fail "no final message"
sleep 0.3
import -window root "$shots/keyboard_final_message.png" || true
xdotool windowactivate --sync "$box"
keys Return
window_gone '^Tabulon v\.1\.2 FINAL$' || fail "Return did not close the final message"

# The table as typed: 10 columns, the font 10.5 points, the header's blanks.
text=$(xclip -selection clipboard -o -t text/plain)
grep -q $'^20\t21\t22\t23\t24\t25' <<<"$text" || fail "the text table is not laid out in 10 columns: $text"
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
for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "the program did not end after its window closed"; fi
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
settings="$XDG_CONFIG_HOME/tabulon/Settings.ini"
[ -f "$settings" ] || fail "no $settings"
for entry in '^Main_Form_Text_font=10,5$' '^Main_Form_Text_cells=10$'; do
  tr -d '\r' <"$settings" | grep -q "$entry" || fail "Settings.ini lacks $entry: $(cat "$settings")"
done
echo "passed"
