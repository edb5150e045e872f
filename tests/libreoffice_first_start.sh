#!/bin/bash
# LibreOffice's first start, once, before the tests that start it.
#
# On its first start on a machine (as root, who may write into the
# installation) LibreOffice makes the cache of its shared extensions,
# share/uno_packages/cache/uno_packages (on Debian in
# /var/spool/libreoffice/uno_packages/cache). It looks for the folder, then
# makes it; of several first starts at the same moment the ones that find it
# missing and lose the race to make it get EEXIST and abort, with
# "terminate called after throwing an instance of
# 'com::sun::star::lang::WrappedTargetRuntimeException'" and "Unspecified
# Application Error" (status 134). The folder is shared by every profile, so
# fresh profiles do not help. Once it exists no start makes it again: this one
# start makes it before the tests' own starts, several at a time, begin.
#
# A second suite run at the same moment on a cold machine may race this very
# start; a start that aborts is tried again.
soffice=$(command -v soffice) || { echo "skipped: LibreOffice is not installed"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
printf 'LibreOffice\n' >"$work/first.txt"
for attempt in 1 2 3; do
  if "$soffice" "-env:UserInstallation=file://$work/profile-$attempt" --headless --norestore \
      --convert-to odt --outdir "$work/out" "$work/first.txt" >"$work/log" 2>&1 && [ -f "$work/out/first.odt" ]; then
    echo "LibreOffice started (attempt $attempt): $("$soffice" --version 2>/dev/null | head -n 1)"
    exit 0
  fi
  echo "LibreOffice did not start (attempt $attempt); it printed:"
  cat "$work/log"
done
exit 1
