#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS seconds
# (default 30), one after another, starting from the seed corpora in
# tests/fuzz/<target>/. New corpus entries and any crashing input go to
# build-fuzz/runs/<target>/; the committed seeds are never changed.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
shift || true
missing=()
command -v clang++ >/dev/null 2>&1 || missing+=(clang)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  missing+=(libclang-rt-14-dev libfuzzer-14-dev)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y clang libclang-rt-14-dev libfuzzer-14-dev
fi
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEX_FUZZ=ON \
  -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF -DTARVEX_PETSC=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ArmLoadFuzz VarTypeFuzz OptionScanFuzz WholeRunFuzz TokenReaderFuzz SplotChartFuzz RangeReadersFuzz PiecewiseLoadFuzz)
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for target in "${targets[@]}"; do
  runs="$build/runs/$target"
  mkdir -p "$runs/corpus"
  echo "== $target for ${seconds}s"
  # -close_fd_mask=3: the readers' own messages would drown the fuzzer's log.
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
    -close_fd_mask=3 -artifact_prefix="$runs/" -print_final_stats=1 \
    "$runs/corpus" "tests/fuzz/$target" 2>"$runs/log" || {
    tail -n 60 "$runs/log"
    echo "fuzz target $target found a fault; the input is in $runs/"
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "$runs/log" || true
done
echo "fuzz: ${#targets[@]} targets ran ${seconds}s each without a finding"
