#!/usr/bin/env bash
# What the package holds: every file in its place with Debian's permissions,
# stripped programs, icons of the size their folder names, Depends worked
# out from the shared libraries, a bash completion that registers itself,
# and an install tree AppStream accepts.
#
#   package_contents.sh <package folder> <desktop id>
set -euo pipefail
here=$(dirname "$0")
. "$here/package_common.sh"
unpack_deb "$1"
id=$2

failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

expected=(
  usr/bin/tabulon
  usr/bin/tabulon-convert
  usr/share/tabulon/Справка.txt
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  usr/share/icons/hicolor/scalable/apps/tabulon.svg
  usr/share/man/man1/tabulon.1.gz
  usr/share/man/man1/tabulon-convert.1.gz
  usr/share/man/ru/man1/tabulon.1.gz
  usr/share/man/ru/man1/tabulon-convert.1.gz
  usr/share/doc/tabulon/copyright
  usr/share/doc/tabulon/changelog.gz
  usr/share/lintian/overrides/tabulon
  usr/share/bash-completion/completions/tabulon-convert
)
for size in 16 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/tabulon.png"); done
for f in "${expected[@]}"; do [ -f "$root/$f" ] || fail "$f is not in the package"; done

# Nothing else: a file here that no one listed is a stray install rule.
while IFS= read -r f; do
  found=0
  for e in "${expected[@]}"; do [ "$f" = "$e" ] && found=1 && break; done
  [ "$found" -eq 1 ] || fail "$f is in the package but not expected"
done < <(cd "$root" && find . -type f -printf '%P\n' | sort)

# root:root, directories and programs 0755, every other file 0644.
while read -r mode owner _ _ _ path; do
  path=${path#./}
  case "$mode" in
    d*) want=drwxr-xr-x ;;
    *) case "$path" in usr/bin/*) want=-rwxr-xr-x ;; *) want=-rw-r--r-- ;; esac ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
  [ "$owner" = root/root ] || fail "$path belongs to $owner"
done < <(dpkg-deb -c "$deb")

for program in tabulon tabulon-convert; do
  description=$(file -b "$root/usr/bin/$program")
  [[ "$description" == *", stripped"* ]] || fail "usr/bin/$program is not stripped: $description"
done

for size in 16 32 48 64 128 256; do
  description=$(file -b "$root/usr/share/icons/hicolor/${size}x$size/apps/tabulon.png")
  [[ "$description" == "PNG image data, $size x $size,"* ]] || fail "the ${size}x$size icon is $description"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6core6 libqt6widgets6 libgsf-1-114 libzip4 qt6-qpa-plugins; do
  [[ ", $depends," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $depends"
done
for field in Section Priority Maintainer Homepage Description; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control file has no $field"
done

# The bash completion, sourced from the package, registers itself.
completion="$root/usr/share/bash-completion/completions/tabulon-convert"
registered=$(bash --norc --noprofile -c 'source "$1"; complete -p tabulon-convert' bash "$completion" 2>&1) ||
  fail "sourcing the bash completion failed: $registered"
[ "$registered" = "complete -F _tabulon_convert tabulon-convert" ] || fail "the bash completion registers: $registered"

if command -v appstreamcli >/dev/null 2>&1; then
  report=$(appstreamcli validate-tree --no-net --no-color "$root" 2>&1) || fail "appstreamcli validate-tree: $report"
  if grep -Eq '^ *[EW]: ' <<<"$report"; then fail "appstreamcli validate-tree: $report"; fi
else
  echo "appstreamcli is not installed: the install tree's AppStream check is left out"
fi

[ "$failed" -eq 0 ] && echo "$deb: contents as expected"
exit "$failed"
