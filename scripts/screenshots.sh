#!/usr/bin/env bash
# Takes the screenshots of the README (docs/screenshots/) on the offscreen platform, from a build:
# each window on a demo installation of its own, in the state the README shows.
#   scripts/screenshots.sh [FOLDER]    writes the PNGs into FOLDER (default build/screenshots/)
# The windows are driven by build/bin/siops-screenshots (tests/screenshots/), built with the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${SIOPS_BUILD_DIR:-build}
out=$(realpath -m "${1:-$BUILD_DIR/screenshots}")
mkdir -p "$out"
program=$BUILD_DIR/bin/siops-screenshots
if [ ! -x "$program" ]; then
  echo "screenshots: $program is missing: build first (scripts/build.sh)" >&2
  exit 1
fi

# A screen of 1920 x 1080 (the offscreen platform's own is 800 x 600, and the windows keep to the
# screen they open on); at QT_SCALE_FACTOR=2 it is 960 x 540 to the windows.
screens=$(mktemp)
trap 'rm -f "$screens"' EXIT
cat >"$screens" <<'JSON'
{"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,
              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON

# what the environment adds, then the windows
shoot() {
  local environment=$1
  shift
  echo "screenshots: $*${environment:+ ($environment)}"
  # shellcheck disable=SC2086 # the environment's assignments are words of their own
  env QT_QPA_PLATFORM="offscreen:configfile=$screens" LC_ALL=C.UTF-8 $environment "$program" "$out" "$@" >"$out/shots.log" 2>&1 || {
    cat "$out/shots.log" >&2
    echo "screenshots: siops-screenshots failed" >&2
    exit 1
  }
}
shoot "" main-window generation-window first-run entity-search report-preview conference-window \
  generation-conference history-window relationship-editor carry-over
# At 200 %: the file gets the suffix -200.
shoot QT_SCALE_FACTOR=2 generation-window history-window
# The standard dialogs in Portuguese also where the locale says nothing of a language.
shoot LC_ALL=C folder-picker
rm -f "$out/shots.log"
ls "$out"/*.png
