#!/usr/bin/env bash
# The bash completion of tabulon-convert against the command itself: the
# options it completes are those --help lists, the --format words those of
# its format list, the workbooks those of its extension list (in any letter
# case), with bash-completion's helpers loaded and without them.
#
#   completion_test.sh <completion file> <tabulon-convert>
set -euo pipefail
completion=$1
program=$2
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

help=$(LC_ALL=C.UTF-8 "$program" --help)
# "  -v, --verbose  …", "  --columns N  …"
options=$(grep -oP '^  (-\w, )?--[\w-]+' <<<"$help" | tr ',' '\n' | tr -d ' ' | sort -u | tr '\n' ' ')
formats=$(sed -n '/^Форматы:/,/^$/p' <<<"$help" | grep -oP '^  \K\w+' | sort | tr '\n' ' ')
extensions=$(sed -n '/^Книги:/,/^$/p' <<<"$help" | grep -oP '\.\w+' | sort -u)
[ -n "$options" ] && [ -n "$formats" ] && [ -n "$extensions" ] || fail "could not read the lists from --help"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/папка"
for e in $extensions; do
  touch "$work/книга$e" "$work/КНИГА${e^^}"
done
touch "$work/письмо.txt" "$work/таблица.docx" "$work/-минус.xlsx"

# complete_words <framework> <line>: what the completion offers at the end of
# the command line <line>, sorted, on one line. The words are split as bash
# splits them: at blanks, and "=" a word of its own.
complete_words() {
  bash --norc --noprofile -c '
    framework=$1 completion=$2 line=$3
    if [ "$framework" = yes ]; then source /usr/share/bash-completion/bash_completion; fi
    source "$completion"
    COMP_WORDS=()
    read -ra parts <<<"$line"
    for part in "${parts[@]}"; do
      if [[ $part == *=* ]]; then
        COMP_WORDS+=("${part%%=*}" "=")
        [ -n "${part#*=}" ] && COMP_WORDS+=("${part#*=}")
      else
        COMP_WORDS+=("$part")
      fi
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#COMP_LINE}
    _tabulon_convert tabulon-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
  ' bash "$1" "$completion" "$2"
}

registered=$(bash --norc --noprofile -c 'source "$1"; complete -p tabulon-convert' bash "$completion") ||
  fail "sourcing the completion registers nothing"
[ "$registered" = "complete -F _tabulon_convert tabulon-convert" ] || fail "registered: $registered"

expected_books=""
for e in $extensions; do expected_books+="КНИГА${e^^} книга$e "; done
# The folder and the workbook whose name begins with "-" too; not the text
# or the document.
expected_books=$(tr ' ' '\n' <<<"$expected_books папка -минус.xlsx" | grep . | sort | tr '\n' ' ')

frameworks=(no)
[ -f /usr/share/bash-completion/bash_completion ] && frameworks+=(yes) || echo "note: bash-completion is not installed; its helpers are left out"
for framework in "${frameworks[@]}"; do
  check() {  # check <what> <expected> <line>
    local got
    got=$(cd "$work" && complete_words "$framework" "$3")
    [ "$got" = "$2" ] || fail "[bash-completion: $framework] $1: got «$got», expected «$2»"
  }
  check "the options" "$options" "tabulon-convert -"
  check "the options beginning --f" "--font --format " "tabulon-convert --f"
  check "the formats" "$formats" "tabulon-convert --format "
  check "the formats after =" "$formats" "tabulon-convert --format="
  check "the formats beginning d after =" "doc docx " "tabulon-convert --format=d"
  check "the formats beginning d" "doc docx " "tabulon-convert --columns 5 --format d"
  check "no word for a number" "" "tabulon-convert --columns "
  check "the workbooks and folders" "$expected_books" "tabulon-convert --quiet "
  check "the workbooks beginning К" "$(tr ' ' '\n' <<<"$expected_books" | grep '^К' | sort | tr '\n' ' ')" "tabulon-convert К"
  check "a workbook whose name begins with - after --" "-минус.xlsx " "tabulon-convert -- -"
done

[ "$failed" -eq 0 ] && echo "the completion offers what the command takes"
exit "$failed"
