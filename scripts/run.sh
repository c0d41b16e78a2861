#!/usr/bin/env bash
# The main job for a newcomer: sets up the machine, builds everything (the plug-in included), reports the
# processor class the primitives select here and a short benchmark summary for that class beside its
# yardsticks, then renders an example through the plug-in with the headless host: its impulse response and a
# short generated test signal, into WAV files under build/example/, with the CPU share of each render.
# Extra arguments go to the benchmark program (e.g. --benchmark_filter=BM_RealFft for a fuller table).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Benchmarks on explicitly: the test command configures the same folder without them.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKQ_BENCHMARKS=ON > /dev/null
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

# The plug-in in the headless host: {2,2} at 48 kHz, blocks of 512, default settings.
module=$(cat build/release/quellarin_module_path.txt)
host=./build/release/tools/host
mkdir -p build/example
echo
echo "== Kelm Quellarin in the headless host (${module#"$PWD"/})"
"$host/kqhost" info "$module" > build/example/info.txt
sed -n '1,12p' build/example/info.txt
echo "-- impulse response (3 s) -> build/example/impulse_response.wav"
"$host/kqhost" render "$module" --layout 2,2 --seconds 3 --out build/example/impulse_response.wav
echo "-- test signal -> build/example/test_signal.wav, through the plug-in -> build/example/test_signal_reverb.wav"
"$host/kqsignal" build/example/test_signal.wav 2 2
"$host/kqhost" render "$module" --layout 2,2 --in build/example/test_signal.wav --seconds 2 \
  --out build/example/test_signal_reverb.wav
