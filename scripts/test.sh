#!/usr/bin/env bash
# Installs what is missing, builds, starts a Firebird server on loopback for the server-mode tests,
# runs every test and stops the server again (also when something fails).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/build.sh

# A server that already runs (a developer's) is used as it is and left running.
if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  echo "firebird: using the server that already listens on 127.0.0.1:3050"
else
  bash scripts/firebird-server.sh start
  trap 'bash scripts/firebird-server.sh stop' EXIT
fi
export SIOPS_TEST_SERVER=localhost/3050

ctest --test-dir "${SIOPS_BUILD_DIR:-build}" --output-on-failure --timeout 600 -j "$(nproc)"
