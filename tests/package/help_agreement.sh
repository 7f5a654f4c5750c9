#!/usr/bin/env bash
# The manual pages and the bash completion say the same options as the programs' own help:
#   help_agreement.sh SIOPS SIOPS_NUVA|- MAN_DIR COMPLETION
# For `siops --help` and each `siops COMMAND --help` (and `siops-nuva --help` when given): the
# options the help lists are the options of the page's matching section, as `man` renders it, and
# the options the completion offers. Also: the page's commands are the help's commands, and `man`
# renders both pages without a warning. Exit 77 (skipped) without `man`.
set -uo pipefail
siops=$1 nuva=$2 man_dir=$3 completion=$4

command -v man >/dev/null || { echo "man is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs make their Firebird folder under the cache folder: a throw-away one.
export HOME=$work XDG_CACHE_HOME=$work/cache LC_ALL=C.UTF-8
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

options() { grep -oE -- '--[a-z][a-z-]*[a-z]' | sort -u; }
# Two option lists, said apart when they differ.
same() {
  local what=$1 left=$2 right=$3
  if [ "$left" != "$right" ]; then
    fail "$what"
    diff <(echo "$left") <(echo "$right") | sed -n 's/^[<>]/  &/p'
  fi
}

render() {
  local page=$1 out=$2
  MANWIDTH=200 man --warnings -l "$page" 2>"$out.warnings" | col -bx >"$out"
  [ -s "$out" ] || fail "man renders nothing for $page"
  if [ -s "$out.warnings" ]; then
    fail "man warns about $page:"
    sed 's/^/  /' "$out.warnings"
  fi
}
# A section of a rendered page: from the heading (column 0) to the next heading.
section() { awk -v h="$2" '/^[^ ]/ { inside = ($0 == h) } inside' "$1"; }
# A subsection (indented three columns) of a section.
subsection() {
  section "$1" "$2" | awk -v h="   $3" '/^   [^ ]/ { inside = ($0 == h) } inside'
}

render "$man_dir/siops.1.gz" "$work/siops.txt"

# Completion: the words offered after COMP_WORDS.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _siops; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@" | sort -u
}

# siops --help: the general options (before the commands) and the commands.
help=$("$siops" --help) || fail "siops --help failed"
general=$(sed '/^Comandos:/,$d' <<<"$help" | options)
same "siops --help and the page's SINOPSE and OPÇÕES GERAIS" "$general" \
  "$( { section "$work/siops.txt" "SINOPSE"; section "$work/siops.txt" "OPÇÕES GERAIS"; } | options)"
same "siops --help and the completion of siops --" "$general" "$(complete_words siops -- | options)"

commands=$(sed -n '/^Comandos:/,/^$/p' <<<"$help" | awk '/^  [a-z]/ { print $1 }' | sort)
[ -n "$commands" ] || fail "siops --help lists no command"
same "the commands of siops --help and the page's subsections of COMANDOS" "$commands" \
  "$(section "$work/siops.txt" "COMANDOS" | sed -n 's/^   siops \([a-z-]*\)$/\1/p' | sort)"
same "the commands of siops --help and the completion of siops" "$commands" "$(complete_words siops '')"

for c in $commands; do
  command_help=$("$siops" "$c" --help) || fail "siops $c --help failed"
  listed=$(options <<<"$command_help")
  [ -n "$listed" ] || fail "siops $c --help lists no option"
  same "siops $c --help and the page's subsection siops $c" "$listed" \
    "$(subsection "$work/siops.txt" "COMANDOS" "siops $c" | options)"
  # The completion offers the command's own options and --help (which not every help lists).
  same "siops $c --help and the completion of siops $c --" "$(grep -vx -e --config-dir -e --help <<<"$listed")" \
    "$(complete_words siops "$c" -- | options | grep -vx -e --help)"
  same "the completion of siops $c -- and of siops --config-dir DIR $c --" "$(complete_words siops "$c" --)" \
    "$(complete_words siops --config-dir /tmp "$c" --)"
done

if [ "$nuva" != "-" ]; then
  render "$man_dir/siops-nuva.1.gz" "$work/siops-nuva.txt"
  nuva_help=$("$nuva" --help) || fail "siops-nuva --help failed"
  same "siops-nuva --help and the page's SINOPSE and OPÇÕES" "$(options <<<"$nuva_help")" \
    "$( { section "$work/siops-nuva.txt" "SINOPSE"; section "$work/siops-nuva.txt" "OPÇÕES"; } | options)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures disagreement(s) between the help, the manual pages and the completion"
  exit 1
fi
echo "the help, the manual pages and the completion agree"
