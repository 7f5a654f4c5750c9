#!/usr/bin/env bash
# Installs what is missing, builds, starts a Firebird server on loopback for the server-mode tests,
# runs every test and stops the server again (also when something fails).
#   scripts/test.sh          the ordinary build (build/, or SIOPS_BUILD_DIR): the format gate, the
#                            build (warnings are errors) and the tests
#   scripts/test.sh --all    the same, with the tidy gate after the build and the Debian package's
#                            check after the tests (what CI runs: .ci/run)
#   scripts/test.sh --asan   the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#                            into build-asan/ (without the desktop program); a memory error, a leak
#                            of our own or an undefined behaviour fails the test that ran into it
#   scripts/test.sh --tsan   the tests where threads meet (the generation window's worker thread,
#                            the hardening tests: signals, hand-over of the data module, faults)
#                            built with ThreadSanitizer into build-tsan/; a data race fails the test
# The ordinary run holds two code gates: the format check before the build and the build with
# warnings as errors; --all adds clang-tidy after it (scripts/check-code.sh) and the package check.
set -euo pipefail
cd "$(dirname "$0")/.."

asan=0
tsan=0
all=0
for arg in "$@"; do
  case "$arg" in
    --asan) asan=1 ;;
    --tsan) tsan=1 ;;
    --all) all=1 ;;
    *) echo "usage: $0 [--all | --asan | --tsan]" >&2; exit 2 ;;
  esac
done
ctest_args=()

bash scripts/deps.sh
if [ "$asan" -eq 1 ]; then
  export SIOPS_BUILD_DIR=${SIOPS_BUILD_DIR:-build-asan}
  mkdir -p "$SIOPS_BUILD_DIR"
  # The Firebird client and its embedded engine keep allocations of their own until the process
  # ends, and so do the ICU caches that only the engine loads (for its character sets); those
  # leaks, and only those, are not ours to report.
  printf 'leak:libfbclient.so\nleak:libEngine12.so\nleak:libicuuc.so\nleak:libicui18n.so\n' \
    > "$SIOPS_BUILD_DIR/lsan-firebird.supp"
  # The sanitizer runtime of GCC 12 records where each thread's block of a loaded library's
  # thread-local variables lies (the Firebird engine plugin has such variables) by reading a header
  # that glibc put in front of the block until 2.25. glibc now takes the block from malloc; when it
  # lands 16 bytes past a page boundary the runtime reads the allocator's own chunk header as that
  # range, and the leak check at exit scans from near address 0 and dies ("Tracer caught signal
  # 11"). Without the interception the blocks are what glibc makes them, heap blocks reachable from
  # the thread's own TLS, so the leak check still follows every pointer kept in them.
  export ASAN_OPTIONS=intercept_tls_get_addr=0:${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/$SIOPS_BUILD_DIR/lsan-firebird.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
  # The warnings gate is the ordinary build's: the sanitizers' instrumentation makes GCC warn of
  # things it does not see otherwise.
  bash scripts/build.sh -DSIOPS_ASAN=ON -DSIOPS_BUILD_GUI=OFF -DSIOPS_WERROR=OFF
elif [ "$tsan" -eq 1 ]; then
  export SIOPS_BUILD_DIR=${SIOPS_BUILD_DIR:-build-tsan}
  # Qt, the Firebird client and its engine are not built with the sanitizer: it cannot see how they
  # synchronise (futexes, atomics of their own), so what it reports inside them, or through their
  # event queue and engine threads, is not a race of ours (tests/tsan.supp says which).
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:detect_deadlocks=0:suppressions=$PWD/tests/tsan.supp}
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S . -B "$SIOPS_BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIOPS_TSAN=ON >/dev/null
  cmake --build "$SIOPS_BUILD_DIR" --parallel "$(nproc)" --target siops test_hardening test_generation_window
  ctest_args=(-L '^(test_hardening|test_generation_window)$')
else
  bash scripts/check-code.sh format
  bash scripts/build.sh
  if [ "$all" -eq 1 ]; then bash scripts/check-code.sh tidy; fi
fi

# The server-mode tests run against a server of their own on its own port (scripts/firebird-server.sh),
# stopped on exit; another server on the machine is left alone. SIOPS_TEST_SERVER, when set, names a
# server to use instead.
if [ -z "${SIOPS_TEST_SERVER:-}" ]; then
  export SIOPS_FB_RUN_DIR=${SIOPS_FB_RUN_DIR:-$PWD/${SIOPS_BUILD_DIR:-build}/firebird-server}
  trap 'bash scripts/firebird-server.sh stop' EXIT
  # Its lines are shown as they are (standard error may be a file another user opened: no tee to
  # /dev/stderr), and the last one names the server.
  started=$(bash scripts/firebird-server.sh start)
  printf '%s\n' "$started" >&2
  server=${started##*$'\n'}
  export SIOPS_TEST_SERVER=$server
fi

ctest --test-dir "${SIOPS_BUILD_DIR:-build}" --output-on-failure --timeout 600 -j "$(nproc)" "${ctest_args[@]}"

# The Debian package, checked as Debian would (lintian, AppStream, the desktop entry), with --all;
# the ordinary build only, not the sanitizer ones.
if [ "$all" -eq 1 ] && [ "$asan" -eq 0 ] && [ "$tsan" -eq 0 ]; then
  bash scripts/check-package.sh
fi
