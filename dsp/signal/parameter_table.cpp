#include "dsp/signal/parameter_table.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kelm::audio
{

namespace
{

// Far beyond every range, and within what an int holds, so a whole-number value always converts.
constexpr float wholeNumberLimit = 1.0e9f;

} // namespace

ParameterTable::ParameterTable(std::span<const ParameterRow> parameterRows, ParameterPolicy parameterPolicy)
    : rows(parameterRows), policy(parameterPolicy),
      values(std::make_unique<std::atomic<float>[]>(parameterRows.size()))
{
    for (int i = 0; i < size(); ++i)
        store(i, rows[static_cast<std::size_t>(i)].defaultValue);
}

void ParameterTable::checkIndex(int index) const
{
    if (index < 0 || index >= size())
        throw std::out_of_range("Parameter index");
}

const ParameterRow& ParameterTable::row(int index) const
{
    checkIndex(index);
    return rows[static_cast<std::size_t>(index)];
}

void ParameterTable::getRange(int index, float& minimum, float& maximum) const
{
    const ParameterRow& r = row(index);
    minimum = r.minimum;
    maximum = r.maximum;
}

float ParameterTable::get(int index) const
{
    checkIndex(index);
    return (*this)[index];
}

std::optional<float> ParameterTable::accept(int index, float value) const
{
    const ParameterRow& r = row(index);
    // NaN would pass every clamp and comparison below and reach the integer conversions.
    if (!std::isfinite(value))
        return std::nullopt;
    if (policy.clampToRange)
    {
        if (r.minimum > value)
            value = r.minimum;
        else if (value > r.maximum)
            value = r.maximum;
    }
    // Compared before the conversion: 2.4 for a whole number now 2 is a change, though 2 is stored again.
    if (policy.ignoreUnchanged && value == (*this)[index])
        return std::nullopt;
    return value;
}

float ParameterTable::convert(ParameterKind kind, float v)
{
    switch (kind)
    {
    case ParameterKind::toggle:
        return v > 0.5f ? 1.0f : 0.0f;
    case ParameterKind::roundHalfUp:
        return static_cast<float>(
            static_cast<int>(std::clamp(v + 0.5f, -wholeNumberLimit, wholeNumberLimit)));
    case ParameterKind::roundHalfEven:
        // Through int, so that a value rounded to zero is +0 whatever its sign was.
        return static_cast<float>(
            static_cast<int>(std::nearbyint(std::clamp(v, -wholeNumberLimit, wholeNumberLimit))));
    case ParameterKind::continuous:
        break;
    }
    return v;
}

float ParameterTable::store(int index, float value)
{
    const float stored = convert(rows[static_cast<std::size_t>(index)].kind, value);
    values[static_cast<std::size_t>(index)].store(stored, relaxed);
    return stored;
}

bool ParameterTable::set(int index, float value)
{
    const std::optional<float> accepted = accept(index, value);
    if (accepted)
        store(index, *accepted);
    return accepted.has_value();
}

} // namespace kelm::audio
