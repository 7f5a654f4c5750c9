#!/usr/bin/env bash
# Measures the bimonthly generation at the scale of a small town, a medium city and a large city,
# against the database's own time for the same SQL, and runs the micro-benchmarks.
#   scripts/bench.sh [RUNS]      RUNS timed runs after a warm-up (default 5)
# The demo installations are cached in build/bench/ between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
RUNS=${1:-5}

bash scripts/deps.sh
# Only the command line and the benchmark programs are needed here.
generator=()
command -v ninja >/dev/null && [ ! -f build/CMakeCache.txt ] && generator=(-G Ninja)
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIOPS_BUILD_BENCHMARKS=ON >/dev/null
targets=(siops)
for f in bench/bench_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
cmake --build build --parallel "$(nproc)" --target "${targets[@]}" | grep -E 'error|warning' || true
SIOPS=build/bin/siops
BENCH=build/bench
mkdir -p "$BENCH"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }
rows() { grep -o '<ROW ' "$1" | wc -l; }

# Code-table rows a run walks: each kind's table once per pass.
walked_rows() {
  local td=$1 bim=$2
  if [ "$bim" = 6 ]; then
    echo $(( 2 * ( $(rows "$td/SIOPS_RECEITA_2016_6.XML") + $(rows "$td/SIOPS_DESPESA_2016_6.XML") + $(rows "$td/SIOPS_DESPESA_SUB_2016_6.XML") ) ))
  else
    echo $(( $(rows "$td/SIOPS_RECEITA_2016_1.XML") + $(rows "$td/SIOPS_DESPESA_2016_1.XML") + $(rows "$td/SIOPS_DESPESA_SUB_2016.XML") ))
  fi
}

# The database's own work: the statements the run sent (SIOPS_SQL_TRACE, one per slot opening)
# run by isql-fb alone against the same databases, with the same parameters written as literals.
echo "sequencial: siops gerar com as consultas uma após a outra (SIOPS_QUERIES_PARALLEL=1);"
echo "concorrente: siops gerar como é, com as consultas ao mesmo tempo (mediana de cada);"
echo "base: as mesmas consultas no isql-fb sozinho, uma após a outra; razão: execução / base;"
echo "fora/linha: tempo do programa fora da base (concorrente: fora da espera pelas consultas), por linha"
echo "de tabela de códigos percorrida; pico: a maior memória residente; histórico: a parte da execução"
echo "concorrente que guarda a geração no histórico (SIOPS_TIMING)."
printf '%-8s %-4s %8s %8s %8s %8s %8s %8s %10s %10s %10s %10s\n' "tamanho" "bim" "linhas" "seq (s)" "conc (s)" "base (s)" "r. seq" "r. conc" "fora (µs)" "pico s(MB)" "pico c(MB)" "hist. (%)"
for spec in pequena:1 media:5 grande:20; do
  name=${spec%%:*}; scale=${spec##*:}
  inst="$BENCH/escala-$scale"
  if [ ! -f "$inst/.complete" ]; then
    rm -rf "$inst"
    "$SIOPS" demo "$inst" --escala "$scale" >/dev/null
    touch "$inst/.complete"
  fi
  out="$BENCH/saida-$scale"
  mkdir -p "$out"
  for bim in 1 6; do
    args=(--config-dir "$inst" gerar --bimestre "$bim" --ibge 221100 --versao 3.1.2 --saida "$out/")
    "$SIOPS" "${args[@]}" >/dev/null 2>&1  # warm-up
    # One timed run: its seconds, peak memory (kB), seconds in the database and in the history.
    timed() {
      SIOPS_TIMING=1 /usr/bin/time -o "$BENCH/time.txt" -f '%e %M' "$SIOPS" "${args[@]}" >/dev/null 2>"$BENCH/err.txt"
      line=$(tail -n 1 "$BENCH/time.txt")
      indb=$(sed -n 's/^tempo na base de dados: \([0-9.]*\) s$/\1/p' "$BENCH/err.txt")
      inhistory=$(sed -n 's/^tempo no histórico: \([0-9.]*\) s$/\1/p' "$BENCH/err.txt")
      echo "${line%% *} ${line##* } ${indb:-0} ${inhistory:-0}"
    }
    seqs=(); seqmems=(); times=(); mems=(); outsides=(); histories=()
    for _ in $(seq 1 "$RUNS"); do
      read -r t m _ _ < <(SIOPS_QUERIES_PARALLEL=1 timed)
      seqs+=("$t"); seqmems+=("$m")
      read -r t m indb inhistory < <(timed)
      times+=("$t"); mems+=("$m")
      outsides+=("$(echo "$t - $indb" | bc -l)")
      histories+=("$(echo "100 * $inhistory / $t" | bc -l)")
    done
    outside_run=$(printf '%s\n' "${outsides[@]}" | median)
    sequential=$(printf '%s\n' "${seqs[@]}" | median)
    run=$(printf '%s\n' "${times[@]}" | median)
    seqpeak=$(printf '%s\n' "${seqmems[@]}" | sort -n | tail -n 1)
    peak=$(printf '%s\n' "${mems[@]}" | sort -n | tail -n 1)
    history_share=$(printf '%s\n' "${histories[@]}" | median)

    trace="$BENCH/trace-$scale-$bim.sql"
    rm -f "$trace"
    SIOPS_SQL_TRACE="$trace" "$SIOPS" "${args[@]}" >/dev/null 2>&1
    split="$BENCH/sql-$scale-$bim"
    rm -rf "$split"; mkdir -p "$split"
    awk -v dir="$split" '
      /^-- DATABASE / { n++; db = substr($0, 13); file = sprintf("%s/%02d.sql", dir, n); print db > (file ".db"); next }
      { print > file }' "$trace"
    dbs=()
    for _ in $(seq 1 "$RUNS"); do
      start=$(now)
      # Consecutive statements on the same database go to one isql-fb, as the run keeps its attachment;
      # the engine uses the installation's lock folder, as the programs do (an ordinary user cannot
      # use the engine's default one).
      FIREBIRD_LOCK="$(cd "$inst" && pwd -P)/.siops-nuva-lock"; export FIREBIRD_LOCK
      prev=""; batch=""
      for f in "$split"/*.sql; do
        db=$(cat "$f.db")
        if [ "$db" != "$prev" ] && [ -n "$batch" ]; then isql-fb -q -user SYSDBA -i "$batch" "$prev" >/dev/null; batch=""; fi
        if [ -z "$batch" ]; then batch="$split/batch-$(basename "$f")"; : > "$batch"; fi
        cat "$f" >> "$batch"; prev=$db
      done
      [ -n "$batch" ] && isql-fb -q -user SYSDBA -i "$batch" "$prev" >/dev/null
      unset FIREBIRD_LOCK
      rm -f "$split"/batch-*
      end=$(now)
      dbs+=("$(echo "$end - $start" | bc -l)")
    done
    db=$(printf '%s\n' "${dbs[@]}" | median)
    walked=$(walked_rows "$inst/TABDEF" "$bim")
    outside=$(echo "$outside_run * 1000000 / $walked" | bc -l)
    printf '%-8s %-4s %8d %8.2f %8.2f %8.2f %8.2f %8.2f %10.1f %10.1f %10.1f %10.2f\n' "$name" "$bim" "$walked" \
      "$sequential" "$run" "$db" "$(echo "$sequential / $db" | bc -l)" "$(echo "$run / $db" | bc -l)" "$outside" \
      "$(echo "$seqpeak / 1024" | bc -l)" "$(echo "$peak / 1024" | bc -l)" "$history_share"
  done
done

# The conferência on its own (siops conferir: the run's queries and the accounts behind its
# findings) against a generation of the same bimester, both end to end.
echo
echo "conferência: siops conferir sozinho contra siops gerar do mesmo bimestre (mediana de $RUNS)"
printf '%-8s %-4s %12s %14s %8s\n' "tamanho" "bim" "gerar (s)" "conferir (s)" "razão"
for spec in pequena:1 media:5 grande:20; do
  name=${spec%%:*}; scale=${spec##*:}
  inst="$BENCH/escala-$scale"; out="$BENCH/saida-$scale"
  for bim in 1 6; do
    gen=(); conf=()
    for _ in $(seq 1 "$RUNS"); do
      start=$(now)
      "$SIOPS" --config-dir "$inst" gerar --bimestre "$bim" --ibge 221100 --versao 3.1.2 --saida "$out/" >/dev/null 2>&1
      end=$(now); gen+=("$(echo "$end - $start" | bc -l)")
      start=$(now)
      "$SIOPS" --config-dir "$inst" conferir --bimestre "$bim" --formato json >/dev/null 2>&1 || true
      end=$(now); conf+=("$(echo "$end - $start" | bc -l)")
    done
    g=$(printf '%s\n' "${gen[@]}" | median); c=$(printf '%s\n' "${conf[@]}" | median)
    printf '%-8s %-4s %12.2f %14.2f %8.2f\n' "$name" "$bim" "$g" "$c" "$(echo "$c / $g" | bc -l)"
  done
done

if ls build/bin/bench_* >/dev/null 2>&1; then
  echo
  for b in build/bin/bench_*; do "$b" --benchmark_min_time=0.2; done
fi
