#!/usr/bin/env bash
# desktop-file-validate on the desktop entry: fails on any error or warning
# (hints are shown, not counted).
#
#   desktop_entry.sh <file.desktop>
set -euo pipefail
entry=$1
if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "skipped: desktop-file-validate (desktop-file-utils) is not installed"
  exit 77
fi
status=0
report=$(desktop-file-validate "$entry" 2>&1) || status=$?
[ -z "$report" ] || printf '%s\n' "$report"
if [ "$status" -ne 0 ] || grep -Eq ': (error|warning): ' <<<"$report"; then
  echo "FAILED: $entry does not validate" >&2
  exit 1
fi
echo "$entry: valid"
