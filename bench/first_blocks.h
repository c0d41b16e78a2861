// The first blocks after a prepare against a steady one: what a benchmark that prepares (or resumes) once per
// iteration and times the first, the second and a later block reports.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace kelm::bench
{

// Seconds per block, one entry per iteration.
struct FirstBlockTimes
{
    std::vector<double> first, second, steady;
};

// Medians over the iterations in microseconds (first_block_us, second_block_us, steady_block_us) and the
// dearest first block (first_block_max_us): a median is what a preemption on a shared machine cannot move.
inline void reportFirstBlocks(benchmark::State& state, const FirstBlockTimes& times)
{
    const auto median = [](std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["first_block_us"] = median(times.first) * 1e6;
    state.counters["first_block_max_us"] =
        times.first.empty() ? 0.0 : *std::max_element(times.first.begin(), times.first.end()) * 1e6;
    state.counters["second_block_us"] = median(times.second) * 1e6;
    state.counters["steady_block_us"] = median(times.steady) * 1e6;
}

} // namespace kelm::bench
