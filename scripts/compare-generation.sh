#!/usr/bin/env bash
# Compares what two builds of `siops` write, byte for byte: the three collector files and the six
# staging files of every bimester (1 to 6), consolidated and for entities 1 to 4, on demo
# installations of the given scales, with the code tables as made and with every row of them twice.
# A change that must not change the files is checked with it against the build before the change:
#   git worktree add --detach /tmp/before HEAD~1 && (cd /tmp/before && scripts/build.sh)
#   scripts/compare-generation.sh /tmp/before/build/bin/siops
#   scripts/compare-generation.sh OLD_SIOPS [NEW_SIOPS]   NEW_SIOPS: build/bin/siops
#   SCALES="1 5" (default) the demo scales compared
# Exits 0 when every file is the same, 1 with the differences listed otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 OLD_SIOPS [NEW_SIOPS]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "${2:-build/bin/siops}")
for program in "$old" "$new"; do
  [ -x "$program" ] || { echo "compare-generation: $program is not a program" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# program, installation, output folder: every bimester and entity into folders of their own.
generate_all() {
  local program=$1 inst=$2 out=$3
  for bimester in 1 2 3 4 5 6; do
    for entity in consolidado 1 2 3 4; do
      local dir=$out/b$bimester-$entity
      mkdir -p "$dir"
      local choice=(--consolidado)
      [ "$entity" = consolidado ] || choice=(--empresa "$entity")
      # A run that writes nothing (an entity without data) exits 1: its (empty) folder is compared.
      "$program" --config-dir "$inst" gerar --bimestre "$bimester" "${choice[@]}" --ibge 221100 \
        --versao 1 --saida "$dir" >"$dir.log" 2>&1 || true
      # What it says, but for the conferência's line and the folders, which differ by side.
      grep -v "^Conferência" "$dir.log" | sed "s|$out|OUT|g; s|$inst|INST|g" > "$dir/saida.txt" || true
      rm -f "$dir.log"
      for staging in "$inst"/ARQ2016/IMPORTAR_*.XML; do
        [ -e "$staging" ] && cp "$staging" "$dir/"
      done
      rm -f "$inst"/ARQ2016/IMPORTAR_*.XML
    done
  done
}

status=0
for scale in ${SCALES:-1 5}; do
  for tables in as-made twice; do
    for side in old new; do
      # A demo installation of each side's own (its NUVA.INI names its own folder), made by the same
      # program: the same municipality, byte for byte.
      inst=$work/inst-$side
      "$new" demo "$inst" --escala "$scale" >/dev/null
      if [ "$tables" = twice ]; then
        # Every row of every code table twice, one after the other.
        for table in "$inst"/TABDEF/*.XML; do
          sed -i 's|\(<ROW [^>]*/>\)|\1\1|g' "$table"
        done
      fi
      program=$old
      [ "$side" = new ] && program=$new
      generate_all "$program" "$inst" "$work/out-$side-$scale-$tables"
      rm -rf "$inst"
    done
    if diff -r "$work/out-old-$scale-$tables" "$work/out-new-$scale-$tables" >"$work/diff" 2>&1; then
      echo "compare-generation: scale $scale, tables $tables: the same"
    else
      echo "compare-generation: scale $scale, tables $tables: DIFFERENT"
      head -40 "$work/diff"
      status=1
    fi
  done
done
exit $status
