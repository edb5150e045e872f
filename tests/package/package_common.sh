# Sourced by the tests that look at the package built by build_package.sh.

# find_deb <folder>: sets $deb, or skips when there is none (the build test
# was skipped).
find_deb() {
  local out=$1
  local debs=("$out"/*.deb)
  if [ ! -f "${debs[0]}" ]; then
    echo "skipped: no package in $out (package_build did not build one)"
    exit 77
  fi
  deb=${debs[0]}
}

# unpack_deb <folder>: find_deb, then the package's files unpacked into
# $root, a scratch folder removed at exit.
unpack_deb() {
  find_deb "$1"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg -x "$deb" "$root"
}
