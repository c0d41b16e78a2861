#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs the test suite twice: an optimised build,
# then an AddressSanitizer + UndefinedBehaviorSanitizer build, then a ThreadSanitizer build of only the
# concurrency tests (label "tsan") of the engine and the plug-in. Long cases (label "slow") are left out, and
# each pass builds only what it runs (no benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_suite() {
  local dir=$1 skip=$2; shift 2
  cmake -S . -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$jobs"
  # The tests' times of the optimised pass, where it ran: ctest starts the longest tests first instead of in
  # the order they were declared, so that no long test runs alone at the end while the other cores wait.
  if [ "$dir" != build/release ] && [ -f build/release/Testing/Temporary/CTestCostData.txt ]; then
    mkdir -p "$dir/Testing/Temporary"
    cp build/release/Testing/Temporary/CTestCostData.txt "$dir/Testing/Temporary/"
  fi
  ctest --test-dir "$dir" -j "$jobs" -LE "$skip" --output-on-failure --timeout 600
}

mkdir -p build
run_suite build/release slow -DCMAKE_BUILD_TYPE=Release -DKQ_BENCHMARKS=OFF
# Debug keeps the assertions on; -O1 for the code under test keeps the sanitized suite's run time (the engine's
# set-up, the oracle convolutions) within CI's budget without hiding the checks (the test programs' own code is
# compiled at -O0, see kq_test_program). -g1 (line tables only) is all a sanitizer's
# report needs for file:line stack traces, and compiles in about half the time of full debug information.
# The static checks (label "static": file and object inspections whose answer does not depend on the
# configuration) ran in the first pass.
run_suite build/sanitize "slow|static" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" \
  -DKQ_SANITIZE=ON -DKQ_BENCHMARKS=OFF
# ThreadSanitizer: only the targets the concurrency tests need (the plug-in's brings JUCE, instrumented too).
# -O1: every memory access is instrumented at any optimisation level, and the pass compiles in about a fifth
# less time than at -O2; the concurrency tests run as fast.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKQ_TSAN=ON -DKQ_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  > build/tsan.configure.log 2>&1 || { cat build/tsan.configure.log; exit 1; }
cmake --build build/tsan -j "$jobs" --target dsp_tsan_tests dsp_dormant_tsan_tests plugin_tsan_tests
ctest --test-dir build/tsan -j "$jobs" -L tsan --output-on-failure --timeout 600
