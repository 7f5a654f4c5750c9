#!/usr/bin/env bash
# Builds the fuzz programs (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer; clang) into
# build-fuzz/ and runs each for SECONDS (default 60), one after the other, from its seed corpus in
# fuzz/corpus/<target>/. Exits non-zero when a program finds a crash, a sanitizer report, a broken
# rule, a time-out or a leak; the input that did it is kept in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     every target, or only those named
#   scripts/fuzz.sh --list                     the targets
# SECONDS is each target's own time; the final stats of each run (executions, coverage, time) are
# printed after it.
# New inputs found along the way go to build-fuzz/corpus/<target>/, never into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL_TARGETS=(data_packet ini_file error_translation formatting)
usage() { echo "usage: $0 [SECONDS] [TARGET...]   (targets: ${ALL_TARGETS[*]})" >&2; exit 2; }
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${ALL_TARGETS[@]}"
  exit 0
fi
SECONDS_EACH=${1:-60}
case "$SECONDS_EACH" in '' | *[!0-9]*) usage ;; esac
[ $# -gt 0 ] && shift
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")
for t in "${TARGETS[@]}"; do
  case " ${ALL_TARGETS[*]} " in *" $t "*) ;; *) echo "fuzz: no target named $t" >&2; usage ;; esac
done
BUILD_DIR=${SIOPS_FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S fuzz -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for t in "${TARGETS[@]}"; do
  work="$BUILD_DIR/corpus/$t"
  findings="$BUILD_DIR/findings/$t/"
  mkdir -p "$work" "$findings"
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  echo "fuzz: $t for ${SECONDS_EACH}s"
  if "$BUILD_DIR/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings" "${dict[@]}" "$work" "fuzz/corpus/$t" \
      >"$BUILD_DIR/$t.log" 2>&1; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/$t.log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$BUILD_DIR/$t.log" | tail -n 1 | grep -o '[0-9]*$' || true)
    echo "fuzz: $t: nothing found (${runs:-?} runs, coverage ${cov:-?} edges, ${SECONDS_EACH}s)"
  else
    echo "fuzz: $t: FOUND A FAULT; input in $findings, log in $BUILD_DIR/$t.log" >&2
    grep -E 'ERROR|rule broken|SUMMARY|runtime error' "$BUILD_DIR/$t.log" | head -n 5 >&2 || true
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${TARGETS[*]}: each ran ${SECONDS_EACH}s without a finding."
