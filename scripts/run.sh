#!/usr/bin/env bash
# The main job for a newcomer: sets up the machine, builds everything, reports the processor class the
# primitives select here and a short benchmark summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)"
./build/release/tools/vpinfo
./build/release/bench/vp_bench --benchmark_min_time=0.05
