#!/usr/bin/env bash
# Configures and builds everything into build/ (programs in build/bin/); SIOPS_BUILD_TARGETS, when
# set, names the only targets to build (scripts/demo.sh builds the command line alone).
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings are errors here (the CMake option SIOPS_WERROR, off for a plain `cmake`): a build folder
# that has no value for it gets it on; `scripts/build.sh -DSIOPS_WERROR=OFF` turns it off for good.
BUILD_DIR=${SIOPS_BUILD_DIR:-build}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
werror=()
grep -qs '^SIOPS_WERROR:' "$BUILD_DIR/CMakeCache.txt" || werror=(-DSIOPS_WERROR=ON)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${werror[@]}" "$@" >/dev/null
elif [ $# -gt 0 ] || [ ${#werror[@]} -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" "${werror[@]}" "$@" >/dev/null
fi
targets=()
for target in ${SIOPS_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
