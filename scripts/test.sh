#!/usr/bin/env bash
# Builds the program and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite; any sanitizer
# report fails the run. The benchmarks are not part of this build (.ci/run
# compiles them separately). The build is unoptimised (Debug): the tests are
# small, and compiling every file with optimisation and the sanitizers would
# take about four times as long. The MPI tests start tarvex-iss-mpi under
# mpirun themselves, allowed to run as root (as in containers and CI), with
# leak detection off for the MPI processes, whose library keeps memory to the
# end on purpose.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
build=build-test
jobs="$(nproc)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTARVEX_TESTS=ON -DTARVEX_BENCH=OFF -DTARVEX_SANITIZE=ON -DTARVEX_PETSC=ON
cmake --build "$build" -j "$jobs"
# AddressSanitizer cannot start under an address-space limit (ulimit -v), so
# the test of the refusal under such a limit runs an unsanitized tarvex-iss,
# built here on its own (lightly optimised: only that one program).
cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF -DTARVEX_PETSC=OFF
cmake --build build-plain -j "$jobs" --target tarvex-iss
export TARVEX_UNSANITIZED_ISS="$PWD/build-plain/tarvex-iss"
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
