#!/usr/bin/env bash
# lintian on the package: every tag is shown, an E: tag fails the test.
#
#   lintian.sh <package folder>
set -euo pipefail
here=$(dirname "$0")
. "$here/package_common.sh"
find_deb "$1"
if ! command -v lintian >/dev/null 2>&1; then
  echo "skipped: lintian is not installed"
  exit 77
fi
status=0
report=$(lintian --pedantic --display-info --display-experimental --show-overrides "$deb" 2>&1) || status=$?
printf '%s\n' "$report"
if grep -q '^E: ' <<<"$report"; then
  echo "FAILED: lintian reports errors on $deb" >&2
  exit 1
fi
# 1 is lintian's "tags were emitted"; anything else is lintian failing.
if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
  echo "FAILED: lintian exited with $status" >&2
  exit 1
fi
