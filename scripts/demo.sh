#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo installation and runs the main job on it: a
# generation of the 6th bimester on the embedded databases.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
# Only what the demo runs: the command line (the tests and the desktop program come with
# scripts/test.sh, or scripts/build.sh).
SIOPS_BUILD_TARGETS=siops bash scripts/build.sh

DEMO=build/demo
OUT=build/demo-saida
rm -rf "$DEMO" "$OUT"
mkdir -p "$OUT"

echo
echo "== siops demo $DEMO"
build/bin/siops demo "$DEMO"

echo
echo "== siops --config-dir $DEMO gerar --bimestre 6 --ibge 221100 --versao 3.1.2 --saida $OUT/"
build/bin/siops --config-dir "$DEMO" gerar --bimestre 6 --ibge 221100 --versao 3.1.2 --saida "$OUT/"

echo
echo "== Arquivos gerados em $OUT"
for f in "$OUT"/*.IMPT; do
  printf '\n%s (%s linhas)\n' "$f" "$(wc -l < "$f")"
  head -n 3 "$f" | iconv -f WINDOWS-1252 -t UTF-8 | tr -d '\r' | cut -c1-160
done
