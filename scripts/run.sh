#!/usr/bin/env bash
# The main job for a newcomer: sets up the machine, builds everything, reports the processor class the
# primitives select here and a short benchmark summary for that class beside its yardsticks.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=BM_RealFft for a fuller table).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)"
./build/release/tools/vpinfo

read -r index tag < <(./build/release/tools/vpinfo --class)
sizes='(1024|n:1024)'
filter="BM_(EntryPoint|DirectVariant)/16\$"
filter+="|BM_(Copy|Fill|Add|Multiply|MulAccC32)/${tag}/1024\$|BM_(Memcpy|StdFill|PlainAdd|PlainMultiply|PlainMulAccC32)/1024\$"
filter+="|BM_(RealFft/${tag}|Fftw)/(10|14)\$"
filter+="|BM_FirF32/class:${index}/taps:128/n:1024\$|BM_ScalarFir/taps:128/n:1024\$"
filter+="|/class:${index}/.*${sizes}\$|/${tag}/${sizes}\$"
./build/release/bench/vp_bench --benchmark_min_time=0.05 --benchmark_filter="$filter" "$@"
