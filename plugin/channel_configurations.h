// The channel configurations {inputs, outputs} the plug-in accepts, in the order it offers them.
#pragma once

#include <array>
#include <cstddef>

namespace kelm::plugin
{

struct ChannelPair
{
    int inputs;
    int outputs;
};

namespace detail
{

constexpr std::array<ChannelPair, 36> makeChannelPairs()
{
    // The equal pairs first, stereo leading (it is the layout a host gets without asking), then every pair
    // with more outputs than inputs, ordered by outputs and then inputs.
    std::array<ChannelPair, 36> pairs{{{2, 2}, {1, 1}, {6, 6}, {8, 8}, {4, 4}, {3, 3}, {5, 5}, {7, 7}}};
    std::size_t next = 8;
    for (int outputs = 2; outputs <= 8; ++outputs)
        for (int inputs = 1; inputs < outputs; ++inputs)
            pairs[next++] = ChannelPair{inputs, outputs};
    return pairs;
}

} // namespace detail

inline constexpr std::array<ChannelPair, 36> kChannelPairs = detail::makeChannelPairs();

constexpr bool isSupportedChannelPair(int inputs, int outputs)
{
    for (const auto& pair : kChannelPairs)
        if (pair.inputs == inputs && pair.outputs == outputs)
            return true;
    return false;
}

} // namespace kelm::plugin
