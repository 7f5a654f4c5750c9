#!/usr/bin/env bash
# The code gates that scripts/test.sh runs besides the build with warnings as errors:
#   format  every tracked C++ file is as clang-format leaves it (.clang-format)
#   tidy    clang-tidy (.clang-tidy) finds nothing in the programs' own code (app, shell, collector,
#           bimonthly, relationship; not the tests), compiled as build/compile_commands.json says
# The tools' versions are pinned (scripts/deps.sh installs them): another version formats otherwise.
#   scripts/check-code.sh                both gates (tidy needs a build: scripts/build.sh)
#   scripts/check-code.sh format         the format gate alone
#   scripts/check-code.sh tidy           the tidy gate alone
#   scripts/check-code.sh --fix          formats the files in place (then review and commit them)
# Exits non-zero, listing the files and findings, when a gate fails.
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
CLANG_TIDY=${CLANG_TIDY:-clang-tidy-14}
BUILD_DIR=${SIOPS_BUILD_DIR:-build}
TIDY_FOLDERS=(app shell collector bimonthly relationship)

usage() { echo "usage: $0 [--fix | format | tidy]" >&2; exit 2; }
fix=0
gates=(format tidy)
case "${1:-}" in
  '') ;;
  --fix) fix=1; gates=(format) ;;
  format | tidy) gates=("$1") ;;
  *) usage ;;
esac
[ $# -le 1 ] || usage

need() {
  if ! command -v "$1" >/dev/null; then
    echo "check-code: $1 is not installed (scripts/deps.sh installs it)" >&2
    exit 1
  fi
}

# The C++ files git tracks. The checkout may belong to another user than the one running the gates
# (CI hands it to an ordinary user): git is told that this folder is safe to read. Outside a git
# checkout (an unpacked source archive) the source folders' files are taken instead.
SOURCE_FOLDERS=(app shell collector bimonthly relationship fixtures tests bench fuzz packaging)
tracked() {
  if git -c safe.directory="$PWD" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -c safe.directory="$PWD" ls-files -z -- "$@"
  else
    local names=() pattern
    for pattern in "$@"; do
      names+=(-o -path "./${pattern}")
    done
    find "${SOURCE_FOLDERS[@]/#/./}" -type f \( "${names[@]:1}" \) -print0 2>/dev/null | sed -z 's#^\./##'
  fi
}

format_gate() {
  need "$CLANG_FORMAT"
  local files=()
  mapfile -d '' files < <(tracked '*.cpp' '*.h')
  if [ ${#files[@]} -eq 0 ]; then
    echo "check-code: no tracked C++ file (is this a git checkout?)" >&2
    exit 1
  fi
  if [ "$fix" -eq 1 ]; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$CLANG_FORMAT" --style=file:.clang-format -i
    echo "check-code: formatted ${#files[@]} files"
    return 0
  fi
  local log
  log=$(mktemp)
  if printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$CLANG_FORMAT" --style=file:.clang-format --dry-run --Werror 2>"$log"; then
    rm -f "$log"
    echo "check-code: format: ${#files[@]} files as .clang-format leaves them"
    return 0
  fi
  echo "check-code: format: these files differ from .clang-format (scripts/check-code.sh --fix formats them):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' "$log" | cut -d: -f1 | sort | uniq -c |
    awk '{ printf "  %s: %d place%s\n", $2, $1, $1 == 1 ? "" : "s" }' >&2
  head -n 40 "$log" >&2
  rm -f "$log"
  return 1
}

tidy_gate() {
  need "$CLANG_TIDY"
  if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    echo "check-code: tidy needs $BUILD_DIR/compile_commands.json: build first (scripts/build.sh)" >&2
    exit 1
  fi
  local files=() f
  mapfile -d '' files < <(tracked "${TIDY_FOLDERS[@]/%//*.cpp}")
  # Only what the build compiles (a window file is absent from a build without the desktop program).
  local compiled=()
  for f in "${files[@]}"; do
    grep -q "\"file\": \"$PWD/$f\"" "$BUILD_DIR/compile_commands.json" && compiled+=("$f")
  done
  # One clang-tidy a file, as many at a time as there are processors; each writes its own report
  # into the build folder (kept for reading after a failure). The compile commands are GCC's: clang
  # does not know some of its warning options, and the warnings gate is GCC's own, so -Werror does not
  # make clang's warnings errors here.
  local out="$BUILD_DIR/tidy-reports"
  rm -rf "$out"
  mkdir -p "$out"
  # A file found clean is not checked again while nothing it can see has changed: its text, every
  # header of the programs, the checks, the tool and its compile command. The build's own tests run
  # after every build, so a tree checked once is checked again in seconds.
  local cache="$BUILD_DIR/tidy-cache" common key todo=()
  mkdir -p "$cache"
  common=$({ "$CLANG_TIDY" --version; cat .clang-tidy
             mapfile -d '' headers < <(tracked "${TIDY_FOLDERS[@]/%//*.h}" 'fixtures/*.h')
             cat "${headers[@]}"; } | sha256sum | cut -c1-64)
  declare -A keys=()
  for f in "${compiled[@]}"; do
    key=$({ echo "$common"; cat "$f"; grep -F "\"file\": \"$PWD/$f\"" -B3 "$BUILD_DIR/compile_commands.json"; } |
          sha256sum | cut -c1-64)
    keys[$f]=$key
    [ -f "$cache/$key" ] || todo+=("$f")
  done
  if [ ${#todo[@]} -gt 0 ]; then
    printf '%s\0' "${todo[@]}" |
      xargs -0 -P "$(nproc)" -I{} sh -c \
        'report="$1/$(echo "$2" | tr / _).txt"; "$3" -p "$4" --quiet --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error "$2" >"$report" 2>&1 || echo "$2" >>"$1/failed"' \
        sh "$out" {} "$CLANG_TIDY" "$BUILD_DIR" || true
  fi
  for f in "${todo[@]}"; do
    if ! { [ -f "$out/failed" ] && grep -qxF "$f" "$out/failed"; }; then touch "$cache/${keys[$f]}"; fi
  done
  if [ -f "$out/failed" ]; then
    echo "check-code: tidy: findings in $(sort -u "$out/failed" | wc -l) files (reports in $out/):" >&2
    # A header's finding shows once, however many files include it.
    cat "$out"/*.txt | grep -E '^[^ ].*: (error|warning): ' | sort -u >&2 || true
    return 1
  fi
  echo "check-code: tidy: ${#compiled[@]} files, no finding (${#todo[@]} checked now, the others unchanged since they were)"
}

status=0
for gate in "${gates[@]}"; do
  "${gate}_gate" || status=1
done
exit $status
