# Sourced by the tests that look at the package built by build_package.sh:
# sets $deb, or skips when there is none (the build test was skipped).
find_deb() {
  local out=$1
  local debs=("$out"/*.deb)
  if [ ! -f "${debs[0]}" ]; then
    echo "skipped: no package in $out (package_build did not build one)"
    exit 77
  fi
  deb=${debs[0]}
}
