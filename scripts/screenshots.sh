#!/usr/bin/env bash
# Takes the screenshots of the README (docs/screenshots/) on the offscreen platform, from a build:
# each window on a demo installation of its own, in the state the README shows.
#   scripts/screenshots.sh [FOLDER]    writes the PNGs into FOLDER (default build/screenshots/)
# The windows are driven by the screenshot functions of the Qt Test programs in build/bin, which take
# a picture only when SIOPS_SCREENSHOT_DIR names a folder (and are skipped in ordinary test runs).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIOPS_BUILD_DIR:-build}
out=$(realpath -m "${1:-$BUILD_DIR/screenshots}")
mkdir -p "$out"
bin=$BUILD_DIR/bin
for program in test_main_window test_first_run test_conference_window test_generation_window \
               test_relationship_editor test_carry_over_window test_shell_dialogs; do
  if [ ! -x "$bin/$program" ]; then
    echo "screenshots: $bin/$program is missing: build first (scripts/build.sh)" >&2
    exit 1
  fi
done

# program, functions, and what the environment adds
shoot() {
  local program=$1 functions=$2
  shift 2
  echo "screenshots: $program $functions"
  env QT_QPA_PLATFORM=offscreen SIOPS_SCREENSHOT_DIR="$out" LC_ALL=C.UTF-8 "$@" \
    "$bin/$program" $functions >"$out/$program.log" 2>&1 || {
    cat "$out/$program.log" >&2
    echo "screenshots: $program failed" >&2
    exit 1
  }
}
shoot test_main_window screenshots
shoot test_main_window screenshots QT_SCALE_FACTOR=2
shoot test_first_run screenshots
shoot test_conference_window "conferirShowsTotalsFindingsAndTheFilesCompared aRunEndsWithTheSummaryLine"
shoot test_generation_window reportPreviewScreenshot
shoot test_relationship_editor screenshots
shoot test_carry_over_window screenshot
# The standard dialogs in Portuguese also where the locale says nothing of a language.
shoot test_shell_dialogs folderPickerScreenshot LC_ALL=C
rm -f "$out"/*.log
ls "$out"/*.png
