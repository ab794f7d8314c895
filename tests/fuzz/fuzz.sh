#!/usr/bin/env bash
# Runs one fuzz target for SECONDS from its committed seeds (tests/fuzz/corpus/NAME) and what earlier runs
# found (WORKDIR/corpus/NAME, where new inputs go: the committed corpus is only read). A fault's input is
# kept in WORKDIR/falhas/NAME; the run then fails. With QUIBADOR_FUZZ_MERGE=1 the inputs that add coverage
# are merged into the committed corpus afterwards (libFuzzer's -merge=1: only those that add coverage,
# counted in edges, without hit counts, to keep the corpus small).
#   fuzz.sh BINARY NAME SECONDS WORKDIR
set -euo pipefail
bin=$1 nome=$2 segundos=$3 trabalho=$4
aqui=$(cd "$(dirname "$0")" && pwd)
sementes=$aqui/corpus/$nome
novo=$trabalho/corpus/$nome
falhas=$trabalho/falhas/$nome
mkdir -p "$novo" "$falhas" "$sementes"
log=$trabalho/$nome.log
opcoes=(-max_total_time="$segundos" -print_final_stats=1 -timeout=30 -rss_limit_mb=4096 -max_len=16384
    -artifact_prefix="$falhas/")
[ -f "$aqui/$nome.dict" ] && opcoes+=(-dict="$aqui/$nome.dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
[ -x /usr/bin/llvm-symbolizer ] && export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/bin/llvm-symbolizer}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

codigo=0
"$bin" "${opcoes[@]}" "$novo" "$sementes" >"$log" 2>&1 || codigo=$?
execucoes=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
porSegundo=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
cobertura=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
echo "fuzz $nome: ${segundos} s, ${execucoes:-?} executions, ${porSegundo:-?}/s, ${cobertura:-cov: ?}, corpus $(ls "$sementes" | wc -l) committed + $(ls "$novo" | wc -l) found"
if [ "$codigo" -ne 0 ]; then
    echo "fuzz $nome: FAULT (exit $codigo); input kept in $falhas; log $log"
    grep -v '^#[0-9]' "$log" | tail -60
    exit 1
fi
if [ "${QUIBADOR_FUZZ_MERGE:-0}" = 1 ]; then
    antes=$(ls "$sementes" | wc -l)
    "$bin" -merge=1 -use_counters=0 -max_len=16384 "$sementes" "$novo" >>"$log" 2>&1
    echo "fuzz $nome: merged into the committed corpus: $antes -> $(ls "$sementes" | wc -l) inputs"
fi
