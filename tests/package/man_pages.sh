#!/usr/bin/env bash
# Every man page renders without a single groff warning, both from its roff
# source and, through man, from the gzipped page that is installed.
#
#   man_pages.sh <page.1>...     (each page.1 has its page.1.gz beside it)
set -euo pipefail
if ! command -v groff >/dev/null 2>&1; then
  echo "skipped: groff (groff-base) is not installed"
  exit 77
fi
failed=0
for page in "$@"; do
  # -K utf8: the pages are UTF-8 (Russian text, «» quotes); -ww: all warnings.
  warnings=$(LC_ALL=C.UTF-8 groff -K utf8 -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null) || {
    echo "FAILED: groff could not render $page" >&2
    failed=1
  }
  if command -v man >/dev/null 2>&1; then
    warnings+=${warnings:+$'\n'}$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$page.gz" 2>&1 >/dev/null) || {
      echo "FAILED: man could not render $page.gz" >&2
      failed=1
    }
  fi
  if [ -n "$warnings" ]; then
    echo "FAILED: $page:" >&2
    printf '%s\n' "$warnings" >&2
    failed=1
  else
    echo "$page: renders cleanly"
  fi
done
exit "$failed"
