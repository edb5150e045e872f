#!/usr/bin/env bash
# The desktop's own file chooser in a real X server: on a GNOME desktop (as
# XDG_CURRENT_DESKTOP says) with Qt's GTK platform theme installed, "Старт"
# opens GTK's dialog, not Qt's. A flat OpenDocument workbook handed over on
# the command line converts first, so the next "Старт" must start in its
# folder on the OpenDocument entry: the bare name of a second workbook
# typed into GTK's dialog is found there. The chosen workbook then stands in
# the desktop's recently-used list.
#
#   file_chooser_e2e.sh <program> <help file> <folder for the screenshots>
#
# Exit 77 (skipped) when the X tools or Qt's GTK theme (qt6-gtk-platformtheme)
# are not installed.
set -euo pipefail

here=$(dirname "$0")
. "$here/e2e_common.sh"
program=$1
help_file=$2
shots=$3

skip_unless Xvfb openbox xdotool xclip xprop import
skip_unless_openpyxl
if ! ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
  echo "skipped: Qt's GTK platform theme (qt6-gtk-platformtheme) is not installed"
  exit 77
fi
on_failure() { screenshot "$shots/file_chooser_failure.png"; }

install_program "$program" "$help_file"
write_settings 0 10
folder="$work/books/Серия опытов"
first="$folder/first.fods"
second="$folder/second.xlsx"
make_workbook "$second" 25
# A flat OpenDocument spreadsheet of 1 … 3 in column A.
mkdir -p "$folder"
cat >"$first" <<'FODS'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet><table:table table:name="Лист1">
  <table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>
  <table:table-row><table:table-cell office:value-type="float" office:value="2"><text:p>2</text:p></table:table-cell></table:table-row>
  <table:table-row><table:table-cell office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell></table:table-row>
 </table:table></office:spreadsheet></office:body>
</office:document>
FODS

start_x_session
export XDG_CURRENT_DESKTOP=GNOME
main_title='^Tabulon v\.1\.2 FINAL, 2014 г\.$'
box_title='^Tabulon v\.1\.2 FINAL$'
dialog_title='^Открыть файл \.XLS\*$'

background "$work/tabulon.log" "$work/bin/tabulon" "$first"
app=$last_pid
main=$(find_window "$main_title") || fail "no main window"
box=$(find_window "$box_title") || fail "no final message for the workbook from the command line"
xdotool windowactivate --sync "$box" key Return
window_gone "$box_title" || fail "the message did not close"

# Start, clicked where the window draws it.
sleep 0.5
xdotool mousemove --window "$main" 40 16 click 1
dialog=$(find_window "$dialog_title") || fail "Start did not open a file dialog"
# GTK's dialog, not Qt's: GTK names its windows' class after the program
# with a capital and marks their theme variant.
props=$(xprop -id "$dialog")
grep -q 'WM_CLASS(STRING) = "tabulon", "Tabulon"' <<<"$props" || fail "not GTK's dialog: $(grep WM_CLASS <<<"$props")"
grep -q '_GTK_THEME_VARIANT' <<<"$props" || fail "not GTK's dialog (no _GTK_THEME_VARIANT)"
sleep 1
screenshot "$shots/file_chooser_gtk.png"
# The bare name: GTK takes it in the folder it shows.
xdotool windowactivate --sync "$dialog"
sleep 0.3
xdotool type --delay 60 "second.xlsx"
sleep 0.5
xdotool key Return
box=$(find_window "$box_title") || fail "no final message: the typed name was not found in the start folder"
expect_text_table "$(xclip -selection clipboard -o -t text/plain)"
xdotool windowactivate --sync "$box" key Return
window_gone "$box_title" || fail "the message did not close"

# The chosen workbook is on the desktop's recently-used list.
recent="$XDG_DATA_HOME/recently-used.xbel"
[ -f "$recent" ] || fail "no $recent"
"$python" - "$recent" "$second" <<'PY' || fail "$second is not on the recently-used list: $(cat "$recent")"
import sys, urllib.parse, xml.etree.ElementTree as ET
uri = "file://" + urllib.parse.quote(sys.argv[2])
hrefs = [b.get("href") for b in ET.parse(sys.argv[1]).getroot().iter("bookmark")]
sys.exit(0 if uri in hrefs else 1)
PY

xdotool windowactivate --sync "$main" key alt+F4
ends_with_status_0 "$app" "the program"
echo "passed"
