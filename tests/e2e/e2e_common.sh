# Shared by the end-to-end scripts (desktop_e2e.sh, keyboard_e2e.sh,
# open_with_e2e.sh, wayland_e2e.sh); sourced, not run.
#
# After sourcing: $work is a scratch folder removed at exit, every process
# started with `background` is stopped by its PID at exit (newest first),
# HOME, XDG_* and the locale are private and Russian, $python is Debian's
# Python.

# Debian's Python, which has python3-openpyxl.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

skip_unless() {  # skip_unless <tool>...: exit 77 unless every tool is installed
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

skip_unless_openpyxl() {
  skip_unless "$python"
  if ! "$python" -c 'import openpyxl' 2>/dev/null; then
    echo "skipped: python3-openpyxl is not installed"
    exit 77
  fi
}

work=$(mktemp -d)
pids=()
running() {  # running <pid>: alive, not a zombie waiting to be reaped
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}
cleanup() {
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do running "$pid" || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Set by a script for what `fail` shows besides the program's output.
on_failure() { :; }
fail() {
  echo "FAILED: $*" >&2
  on_failure || true
  local log
  # Without the lines of a Wayland protocol log (WAYLAND_DEBUG), which
  # would bury the program's own.
  for log in "$work"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log") (last 40 lines of its own):" >&2
    grep -v '^\[ *[0-9.]*\] ' "$log" | tail -n 40 >&2 || true
  done
  exit 1
}

export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config
export XDG_DATA_HOME=$HOME/.local/share
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# No desktop of the caller's: Qt picks no platform theme and shows its own
# file dialog unless a script says otherwise.
unset LC_ALL LC_NUMERIC LANGUAGE QT_QPA_PLATFORM WAYLAND_DISPLAY WAYLAND_DEBUG XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
export LANG=ru_RU.UTF-8

install_program() {  # install_program <program> <help file>: into $work/bin
  # A folder of its own: a Settings.ini beside the program would win over
  # the private one.
  mkdir -p "$work/bin"
  cp "$1" "$work/bin/tabulon"
  cp "$2" "$work/bin/Справка.txt"
}

expect_settings() {  # expect_settings <regex>...: lines the private Settings.ini holds
  local settings="$XDG_CONFIG_HOME/tabulon/Settings.ini" entry
  [ -f "$settings" ] || fail "no $settings"
  for entry in "$@"; do
    tr -d '\r' <"$settings" | grep -q "$entry" || fail "Settings.ini lacks $entry: $(cat "$settings")"
  done
}

write_settings() {  # write_settings <Check_save> <Text_cells>: the private Settings.ini
  # Its presence also keeps the help from opening by itself.
  mkdir -p "$XDG_CONFIG_HOME/tabulon"
  printf '[Main_Form]\nMain_Form_Check_save=%s\nMain_Form_Text_font=3\nMain_Form_Text_cells=%s\n[Program_Settings]\nForm_Left=1500\nForm_Top=1500\n' \
    "$1" "$2" >"$XDG_CONFIG_HOME/tabulon/Settings.ini"
}

make_workbook() {  # make_workbook <path> <count>: the values 1 … count in column A
  mkdir -p "$(dirname "$1")"
  "$python" - "$1" "$2" <<'PY'
import sys, openpyxl
book = openpyxl.Workbook()
for row in range(1, int(sys.argv[2]) + 1):
    book.active.cell(row=row, column=1).value = row
book.save(sys.argv[1])
PY
}

background() {  # background <log> <command>...: started, its PID kept in $last_pid
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  last_pid=$!
  pids+=("$last_pid")
}

ends_with_status_0() {  # ends_with_status_0 <pid> <what>: ended within 15 s, with status 0
  for _ in $(seq 150); do running "$1" || break; sleep 0.1; done
  running "$1" && fail "$2 did not end after its window closed"
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || fail "$2 ended with status $status"
}

# The text table of 1 … 25 in 10 columns: header 1 … 10, rows labelled 0, 10
# and 20, the last holding 21 … 25.
expect_text_table() {  # expect_text_table <text>
  grep -q $'^0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10' <<<"$1" || fail "the text table does not begin with the row labelled 0: $1"
  grep -q $'^20\t21\t22\t23\t24\t25' <<<"$1" || fail "the text table is not laid out in 10 columns: $1"
}

is_word_document() {  # is_word_document <path>: an OLE compound file
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = "d0cf11e0a1b11ae1" ]
}

docx_table() {  # docx_table <path>: the rows of the first table of a .docx, cells tab-separated (python-docx)
  "$python" -c '
import sys, docx
for row in docx.Document(sys.argv[1]).tables[0].rows:
    print("\t".join(cell.text for cell in row.cells))
' "$1"
}

start_xvfb() {  # start_xvfb <screen>: Xvfb on a free display, its name (":N") in $x_display
  exec 5>"$work/display"
  background "$work/xvfb.log" Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  x_display=":$(head -1 "$work/display")"
}

# A real X session: Xvfb and a window manager, the program told to use it.
# Under AddressSanitizer, libxkbcommon-x11 hands strndup() keymap names that
# are not NUL-terminated within their length, which the strict string check
# reports inside the system library before any line of ours has run.
start_x_session() {
  export QT_QPA_PLATFORM=xcb
  if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
  start_xvfb 1024x768x24
  export DISPLAY=$x_display
  background "$work/openbox.log" openbox --sm-disable
  sleep 1
}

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

screenshot() {  # screenshot <path>: the whole X screen, when there is one
  if [ -n "${DISPLAY:-}" ]; then import -window root "$1" 2>/dev/null || true; fi
}
