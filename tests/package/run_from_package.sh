#!/usr/bin/env bash
# The programs unpacked from the .deb run on the system libraries alone and
# answer --version and --help without a display (no window is made).
#
#   run_from_package.sh <package folder> <version>
set -euo pipefail
here=$(dirname "$0")
. "$here/package_common.sh"
unpack_deb "$1"
version=$2

failed=0
expect() {  # expect <what> <expected first line> <command>...
  local what=$1 expected=$2
  shift 2
  local out status=0
  out=$(env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1) || status=$?
  if [ "$status" -ne 0 ] || [ "$(head -n 1 <<<"$out")" != "$expected" ]; then
    echo "FAILED: $what: exit $status, output:" >&2
    printf '%s\n' "$out" >&2
    failed=1
  else
    echo "$what: $expected"
  fi
}
expect "tabulon --version" "tabulon $version" "$root/usr/bin/tabulon" --version
expect "tabulon-convert --version" "tabulon-convert $version" "$root/usr/bin/tabulon-convert" --version
expect "tabulon --help" "Использование: tabulon [ПАРАМЕТРЫ] [КНИГА]" "$root/usr/bin/tabulon" --help
expect "tabulon-convert --help" "Использование: tabulon-convert [ПАРАМЕТРЫ] КНИГА…" "$root/usr/bin/tabulon-convert" --help
exit "$failed"
