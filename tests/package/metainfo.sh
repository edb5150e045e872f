#!/usr/bin/env bash
# appstreamcli validate --no-net on the AppStream data: fails on any error
# or warning (infos are shown, not counted).
#
#   metainfo.sh <file.metainfo.xml>
set -euo pipefail
metainfo=$1
if ! command -v appstreamcli >/dev/null 2>&1; then
  echo "skipped: appstreamcli (appstream) is not installed"
  exit 77
fi
status=0
report=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || status=$?
printf '%s\n' "$report"
if [ "$status" -ne 0 ] || grep -Eq '^[EW]: ' <<<"$report"; then
  echo "FAILED: $metainfo does not validate" >&2
  exit 1
fi
