#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo installation and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

build/bin/siops --help
