#!/usr/bin/env bash
# Builds the .deb with CPack from the build tree into a folder of its own
# (apart from `--target package`), for the tests that look at it.
#
#   build_package.sh <cpack> <CPackConfig.cmake> <output folder>
set -euo pipefail
cpack=$1
config=$2
out=$3
for tool in dpkg-deb dpkg-shlibdeps file strip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (dpkg-dev, file, binutils)"
    exit 77
  fi
done
rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$config" -G DEB -B "$out"
debs=("$out"/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAILED: cpack made no single .deb in $out" >&2
  exit 1
fi
echo "built ${debs[0]}"
