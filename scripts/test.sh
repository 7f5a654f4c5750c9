#!/usr/bin/env bash
# Installs what is missing, builds, starts a Firebird server on loopback for the server-mode tests,
# runs every test and stops the server again (also when something fails).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

bash scripts/firebird-server.sh start
trap 'bash scripts/firebird-server.sh stop' EXIT
export SIOPS_TEST_SERVER=localhost/3050

ctest --test-dir "${SIOPS_BUILD_DIR:-build}" --output-on-failure --timeout 600 -j "$(nproc)"
