#!/usr/bin/env bash
# The memory estimate with which tarvex-iss refuses a chain that cannot fit,
# against the peak resident set of the real run, as one table: the bundled
# examples, both generated families (tandem, random) at 1e5, 1e6 and 4e6
# states and the five-card kanban chain (2.5e6 states, 2.4e7 entries), SOR
# and Jacobi. A benchmark, not a test: the figures depend on the
# build and the machine.
#
#   scripts/memory-estimate.sh [MAX_ITERATIONS]     (default 20)
#
# Builds Release into build-bench/ and shares its chains with scripts/bench.sh
# (build-bench/chains/). "estimate" is what the program computes before it
# loads the chain (bench/MemoryEstimate.cpp prints it), "peak" the maximum
# resident set that /usr/bin/time reports for the whole run, "over" how far
# the estimate lies above the peak. The estimate must never lie below the
# peak by much (a run refused though it would fit) nor far above it.
set -euo pipefail
cd "$(dirname "$0")/.."
max_iterations=${1:-20}
sizes=${TARVEX_BENCH_SIZES:-100000 1000000 4000000}
command -v /usr/bin/time >/dev/null || { echo "memory-estimate.sh needs /usr/bin/time (apt-get install -y time)" >&2; exit 1; }

build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVEX_BENCH=ON >/dev/null
cmake --build "$build" -j 2 --target tarvex-iss tarvex-genchain memory_estimate >/dev/null

chains=$build/chains
mkdir -p "$chains"
for family in tandem random; do
  for states in $sizes; do
    name=$family$states
    [[ -f $chains/$name.arm ]] || "$build/tarvex-genchain" "$family" "$states" "$chains" "$name" >/dev/null
  done
done
[[ -f $chains/kanban5.arm ]] || "$build/tarvex-genchain" kanban 5 "$chains" kanban5 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "| chain | method | states | entries (sampled) | variables | estimate MiB | peak MiB | over |"
echo "|---|---|---|---|---|---|---|---|"
run() {  # directory/ experiment method
  local dir=$1 name=$2 method=$3 flag=()
  [[ $method == jacobi ]] && flag=(-j)
  read -r states entries variables _ _ _ estimate < <("$build/bench/memory_estimate" "$dir$name" "${flag[@]}")
  rm -rf "${work:?}"/*
  /usr/bin/time -f "%M" -o "$work/rss" "$build/tarvex-iss" -P bench -S bench -E "$name" -G "$dir" \
    -s "$work/" -o "$work/results.txt" -m "$max_iterations" "${flag[@]}" >/dev/null 2>&1 || true
  local peak_kib
  peak_kib=$(tail -1 "$work/rss")
  awk -v c="$name" -v m="$method" -v n="$states" -v e="$entries" -v v="$variables" \
      -v est="$estimate" -v kib="$peak_kib" 'BEGIN {
    peak = kib * 1024
    printf "| %s | %s | %d | %d | %d | %.1f | %.1f | %+.1f %% |\n", c, m, n, e, v,
           est / 1048576, peak / 1048576, (est / peak - 1) * 100 }'
}
for method in sor jacobi; do
  run examples/mm1k/ mm1k $method
  run examples/machine_repair/ machine_repair $method
  for family in tandem random; do
    for states in $sizes; do run "$chains/" "$family$states" $method; done
  done
  run "$chains/" kanban5 $method
done
echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg); threads: ${TARVEX_THREADS:-$(nproc)}"
