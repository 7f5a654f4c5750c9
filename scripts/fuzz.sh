#!/usr/bin/env bash
# Builds the fuzz programs (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer; clang) into
# build-fuzz/ and runs each for SECONDS (default 60) from its seed corpus in fuzz/corpus/<target>/.
# Exits non-zero when a program finds a crash, a sanitizer report, a broken rule, a time-out or a
# leak; the input that did it is kept in build-fuzz/findings/<target>/.
#   scripts/fuzz.sh [--jobs N] [SECONDS] [TARGET...]   every target, or only those named
#   scripts/fuzz.sh --list                              the targets
# SECONDS is each target's own (wall) time; --jobs runs N targets at a time (default 1: one after
# the other; more than the machine's processors would share them and fuzz less in the same time).
# The final stats of each run (executions, coverage, wall and processor time) are printed after it.
# New inputs found along the way go to build-fuzz/corpus/<target>/, never into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL_TARGETS=(data_packet ini_file error_translation formatting collector_line mapping_import
             generation_settings command_line conference_export installation_setting)
usage() { echo "usage: $0 [--jobs N] [SECONDS] [TARGET...]   (targets: ${ALL_TARGETS[*]})" >&2; exit 2; }
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${ALL_TARGETS[@]}"
  exit 0
fi
JOBS=1
if [ "${1:-}" = "--jobs" ]; then
  JOBS=${2:-}
  case "$JOBS" in '' | *[!0-9]* | 0) usage ;; esac
  shift 2
fi
SECONDS_EACH=${1:-60}
case "$SECONDS_EACH" in '' | *[!0-9]*) usage ;; esac
[ $# -gt 0 ] && shift
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")
unique=()
for t in "${TARGETS[@]}"; do
  case " ${ALL_TARGETS[*]} " in *" $t "*) ;; *) echo "fuzz: no target named $t" >&2; usage ;; esac
  # A target named twice would run twice on one corpus folder.
  case " ${unique[*]:-} " in *" $t "*) ;; *) unique+=("$t") ;; esac
done
TARGETS=("${unique[@]}")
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

# One target: its run, then one line on standard output (or the finding on standard error).
fuzz_one() {
  local t=$1 work="$BUILD_DIR/corpus/$1" findings="$BUILD_DIR/findings/$1/" dict=()
  mkdir -p "$work" "$findings"
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  echo "fuzz: $t for ${SECONDS_EACH}s"
  # The program's own processor time (user + system) is kept beside its wall time: on a loaded
  # machine the two differ, and it is the processor time that says how long it fuzzed.
  local TIMEFORMAT='%R %U %S'
  if { time "$BUILD_DIR/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings" "${dict[@]}" "$work" "fuzz/corpus/$t" \
      >"$BUILD_DIR/$t.log" 2>&1; } 2>"$BUILD_DIR/$t.time"; then
    local runs cov times
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD_DIR/$t.log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$BUILD_DIR/$t.log" | tail -n 1 | grep -o '[0-9]*$' || true)
    times=$(awk '{ printf "%.0fs wall, %.0fs processor", $1, $2 + $3 }' "$BUILD_DIR/$t.time")
    echo "fuzz: $t: nothing found (${runs:-?} runs, coverage ${cov:-?} edges, $times)"
  elif grep -q 'libFuzzer: run interrupted' "$BUILD_DIR/$t.log"; then
    # Ctrl-C reaches the fuzz programs too: a run stopped is no finding.
    echo "fuzz: $t: stopped" >&2
    return 1
  else
    echo "fuzz: $t: FOUND A FAULT; input in $findings, log in $BUILD_DIR/$t.log" >&2
    grep -E 'ERROR|rule broken|SUMMARY|runtime error' "$BUILD_DIR/$t.log" | head -n 5 >&2 || true
    return 1
  fi
}

failed=()
running=()
# Stopped (Ctrl-C, a kill), the script stops the runs it started in the background too.
stop_runs() {
  for r in "${running[@]:-}"; do
    [ -n "$r" ] || continue
    # The run's shell first (so that it says nothing of a program it did not see end), then the
    # fuzz program it was waiting for.
    children=$(pgrep -P "${r%%:*}" 2>/dev/null || true)
    kill "${r%%:*}" 2>/dev/null || true
    [ -n "$children" ] && kill $children 2>/dev/null || true
  done
}
trap 'stop_runs; echo "fuzz: stopped" >&2; exit 130' INT
trap 'stop_runs; echo "fuzz: stopped" >&2; exit 143' TERM
for t in "${TARGETS[@]}"; do
  if [ "$JOBS" -le 1 ]; then
    fuzz_one "$t" || failed+=("$t")
    continue
  fi
  # At most JOBS at a time: wait for the oldest before starting another.
  if [ ${#running[@]} -ge "$JOBS" ]; then
    wait "${running[0]%%:*}" || failed+=("${running[0]#*:}")
    running=("${running[@]:1}")
  fi
  fuzz_one "$t" &
  running+=("$!:$t")
done
for r in "${running[@]}"; do
  wait "${r%%:*}" || failed+=("${r#*:}")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings (or runs stopped) in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${TARGETS[*]}: each ran ${SECONDS_EACH}s without a finding."
