#!/usr/bin/env bash
# The program native on Wayland (QT_QPA_PLATFORM=wayland, no X server to fall
# back on) under Debian's weston: started with a workbook and saving ticked,
# it converts the workbook at once, writes the document and shows the final
# message.
#
#   wayland_e2e.sh <program> <help file> <folder for the screenshots> <mode>
#
# mode headless: weston's headless backend. It offers no wl_seat, and
#   without a seat no Wayland client can own or read the clipboard (Qt says
#   "Can't set clipboard contents with no wl_seats available"): the copy is
#   refused, so the message is the run's error 521 at step 103, shown after
#   the document was saved. The clipboard is read only if a seat is there.
# mode nested: weston's X11 backend in an Xvfb, which gives weston a seat
#   (Xvfb's keyboard and pointer). No input is sent; the compositor hands
#   the selection over all the same, and wl-paste reads the offered types
#   and the text table.
#
# How the message is seen from outside: the program runs with
# WAYLAND_DEBUG=1, and wayland_toplevel.py finds in its protocol log a
# second xdg_toplevel, titled as the program's message boxes are, that the
# compositor configured, the program drew and committed, and the compositor
# put on an output. weston's screenshooter (weston --debug) saves a picture
# of the screen beside the test for a person to look at.
#
# Exit 77 (skipped) when weston, Qt's Wayland platform or, for nested, Xvfb
# or wl-clipboard are not installed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_common.sh"
program=$1
help_file=$2
shots=$3
mode=$4

case "$mode" in
  headless) skip_unless weston ;;
  nested) skip_unless weston Xvfb wl-paste ;;
  *) echo "wayland_e2e.sh: mode is headless or nested, not $mode" >&2; exit 2 ;;
esac
skip_unless_openpyxl
if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
  echo "skipped: Qt's Wayland platform plugin (qt6-wayland) is not installed"
  exit 77
fi
screenshooter=$(command -v weston-screenshooter || true)

# Nothing to fall back on: no X server for this program.
unset DISPLAY
export QT_QPA_PLATFORM=wayland
shot() {  # shot <name>: the compositor's screen as $shots/<name>.png
  [ -n "$screenshooter" ] || return 0
  local taken
  (cd "$work/shots" && WAYLAND_DISPLAY=$socket "$screenshooter" >/dev/null 2>&1) || return 0
  taken=$(ls -t "$work/shots"/wayland-screenshot-*.png 2>/dev/null | head -1)
  [ -n "$taken" ] && mv "$taken" "$shots/$1.png"
}
on_failure() { shot "wayland_${mode}_failure"; }

install_program "$program" "$help_file"
write_settings 1 10
book="$work/books/Опыты/Опыт 1.xlsx"
document="$work/books/Опыты/Опыт 1.docx"
make_workbook "$book" 25
mkdir -p "$work/shots"

# The compositor on a socket of its own in the private runtime folder.
socket="tabulon-e2e-$$-$RANDOM"
compositor=(weston --socket="$socket" --idle-time=0 --no-config --debug --use-pixman --width=1024 --height=768
            --log="$work/weston.log")
if [ "$mode" = nested ]; then
  start_xvfb 1280x1024x24
  # Only weston talks to the X server; the program is given no DISPLAY.
  background "$work/weston-out.log" env DISPLAY="$x_display" "${compositor[@]}" --backend=x11-backend.so
else
  background "$work/weston-out.log" "${compositor[@]}" --backend=headless-backend.so
fi
weston_pid=$last_pid
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || fail "weston did not open its socket"
export WAYLAND_DISPLAY=$socket

# libwayland writes the protocol log to standard error.
background "$work/tabulon.log" env WAYLAND_DEBUG=1 "$work/bin/tabulon" "$book"
app=$last_pid

shown() { "$python" "$here/wayland_toplevel.py" "$work/tabulon.log" "$1"; }
for _ in $(seq 300); do
  shown 'Tabulon v.1.2 FINAL' >/dev/null && break
  running "$app" || fail "the program ended before its final message"
  running "$weston_pid" || fail "weston ended"
  sleep 0.1
done
why=$(shown 'Tabulon v.1.2 FINAL') || fail "no final message: $why"
echo "final message: $why"
why=$(shown 'Tabulon v.1.2 FINAL, 2014 г.') || fail "the main window was not shown: $why"
echo "main window: $why"
sleep 0.3
shot "wayland_${mode}_final_message"

# The program spoke Wayland itself.
grep -q 'xdg_wm_base@[0-9]*\.get_xdg_surface' "$work/tabulon.log" || fail "no xdg-shell surface in the protocol log"
if grep -q 'qt\.qpa\.xcb' "$work/tabulon.log"; then fail "the program tried X11"; fi
# Its app id is the desktop entry's name, which ties the window to the entry.
grep -q 'xdg_toplevel@[0-9]*\.set_app_id("org\.example\.Tabulon")' "$work/tabulon.log" ||
  fail "the window's app id is not org.example.Tabulon: $(grep -o 'set_app_id([^)]*)' "$work/tabulon.log" | head -1)"

# The final message comes after the save (it names the document), so the
# document is there now.
[ -f "$document" ] || fail "no $document"
# An .xlsx gives a .docx: Office Open XML, as its name says.
unzip -p "$document" '\[Content_Types\].xml' 2>/dev/null | grep -q 'wordprocessingml.document.main+xml' ||
  fail "$document is not an Office Open XML document"
if "$python" -c 'import docx' 2>/dev/null; then
  table=$(docx_table "$document") || fail "python-docx could not read $document"
  grep -qP '^20\t21\t22\t23\t24\t25\t' <<<"$table" || fail "the document's table is not laid out in 10 columns: $table"
fi

# The clipboard, where the compositor has a seat to hand it over on.
if grep -q 'wl_registry@[0-9]*\.global([0-9]*, "wl_seat"' "$work/tabulon.log"; then
  types=$(timeout 20 wl-paste --list-types) || fail "wl-paste could not list the clipboard's types"
  for type in text/html text/rtf text/plain; do
    grep -qx "$type" <<<"$types" || fail "the clipboard does not offer $type (it offers: $types)"
  done
  expect_text_table "$(timeout 20 wl-paste --no-newline --type text/plain)"
  echo "clipboard offers: $(tr '\n' ' ' <<<"$types")"
elif [ "$mode" = nested ]; then
  fail "weston's X11 backend announced no wl_seat"
else
  # The refusal the run reported (error 521, after the save checked above).
  grep -q "Can't set clipboard contents with no wl_seats available" "$work/tabulon.log" ||
    fail "without a seat Qt did not refuse the clipboard"
  echo "note: the headless compositor announces no wl_seat, so the clipboard refused the table; the document was saved all the same"
fi

# No input reaches the message box here; the program is stopped by its PID.
kill "$app"
wait "$app" 2>/dev/null || true
echo "passed"
