#include "dsp/signal/parameter_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kelm::audio
{
namespace
{

constexpr ParameterRow rows[] = {
    {"Level", -48.0f, 18.0f, -15.0f, ParameterKind::continuous, "dB"},
    {"Model", 0.0f, 10.0f, 2.0f, ParameterKind::roundHalfUp},
    {"Mode", 0.0f, 2.0f, 0.6f, ParameterKind::roundHalfEven},
    {"Switch", 0.0f, 1.0f, 0.5f, ParameterKind::toggle},
};
constexpr ParameterPolicy clamping{.clampToRange = true, .ignoreUnchanged = true};
constexpr ParameterPolicy asPassed{};

} // namespace

TEST(ParameterTableTest, EveryOperationRefusesAnIndexOutsideTheRows)
{
    ParameterTable table(rows, clamping);
    for (int index : {-1, 4, std::numeric_limits<int>::min()})
    {
        float minimum = 0.0f, maximum = 0.0f;
        EXPECT_THROW(table.row(index), std::out_of_range);
        EXPECT_THROW(table.getRange(index, minimum, maximum), std::out_of_range);
        EXPECT_THROW(table.get(index), std::out_of_range);
        // Before the value is looked at: a value that would be ignored still finds the bad index.
        EXPECT_THROW(table.accept(index, std::nanf("")), std::out_of_range);
        try
        {
            table.set(index, 1.0f);
            ADD_FAILURE() << index;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_EQ(std::string(e.what()), "Parameter index");
        }
    }
}

TEST(ParameterTableTest, DefaultsAreStoredAsTheirKindMakesThem)
{
    ParameterTable table(rows, asPassed);
    EXPECT_EQ(table.size(), 4);
    EXPECT_EQ(table.get(0), -15.0f);
    EXPECT_EQ(table.get(1), 2.0f);
    EXPECT_EQ(table.get(2), 1.0f);
    EXPECT_EQ(table.get(3), 0.0f);
    float minimum = 0.0f, maximum = 0.0f;
    table.getRange(0, minimum, maximum);
    EXPECT_EQ(minimum, -48.0f);
    EXPECT_EQ(maximum, 18.0f);
    EXPECT_EQ(std::string(table.row(0).unit), "dB");
    EXPECT_EQ(std::string(table.row(1).unit), "");
}

TEST(ParameterTableTest, ValuesAreCheckedClampedComparedAndConverted)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        ParameterPolicy policy;
        int index;
        float value;
        bool stored;
        float expected; // the value get answers afterwards
    };
    const Case cases[] = {
        // Values that are not finite are ignored under either policy.
        {clamping, 0, std::nanf(""), false, -15.0f},
        {asPassed, 0, inf, false, -15.0f},
        {asPassed, 0, -inf, false, -15.0f},
        // Clamping, or the value as passed.
        {clamping, 0, 40.0f, true, 18.0f},
        {clamping, 0, -100.0f, true, -48.0f},
        {asPassed, 0, 40.0f, true, 40.0f},
        // The equality test compares the clamped value, before conversion.
        {clamping, 0, -15.0f, false, -15.0f},
        {clamping, 1, 2.4f, true, 2.0f},
        {clamping, 1, 2.0f, false, 2.0f},
        {asPassed, 0, -15.0f, true, -15.0f},
        // Whole numbers: halves up (truncating below zero) or halves to even, within +-1e9.
        {clamping, 1, 2.5f, true, 3.0f},
        {asPassed, 1, -0.7f, true, 0.0f},
        {asPassed, 1, -1.7f, true, -1.0f},
        {asPassed, 1, 3.0e9f, true, 1.0e9f},
        {asPassed, 2, 2.5f, true, 2.0f},
        {asPassed, 2, 3.5f, true, 4.0f},
        {asPassed, 2, -3.0e9f, true, -1.0e9f},
        {asPassed, 2, -0.3f, true, 0.0f},
        // Switches: on above 0.5 only.
        {asPassed, 3, 0.5f, true, 0.0f},
        {asPassed, 3, std::nextafter(0.5f, 1.0f), true, 1.0f},
        {asPassed, 3, -2.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        ParameterTable table(rows, c.policy);
        EXPECT_EQ(table.set(c.index, c.value), c.stored) << c.index << " " << c.value;
        // Bit for bit: a whole number rounded to zero is +0.
        EXPECT_EQ(std::signbit(table.get(c.index)), std::signbit(c.expected)) << c.index << " " << c.value;
        EXPECT_EQ(table.get(c.index), c.expected) << c.index << " " << c.value;
    }
}

} // namespace kelm::audio
