// The parameters of a DSP processor: one row per index (name, range, default, kind, unit) and the current
// values. The table does what every processor's parameter operations have in common: the index check, the
// guard against values that are not finite, clamping where the processor clamps, the equality test where it
// has one, and the conversion of switches and whole numbers. What a change sets off besides storing the
// value stays with the processor: setParameter stores through the table and acts on the indices it changed.
//
// Values are relaxed atomics, one per row: value() takes no lock from any thread, and a processor that writes
// them under a lock of its own (the reverberation processor) needs nothing more.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>

namespace kelm::audio
{

// What a stored value is made of the value passed in.
enum class ParameterKind
{
    continuous, // the value itself
    toggle,     // 1 above 0.5, else 0
    // Whole numbers, held within +-1e9 so that every stored value converts to int: int(value + 0.5) (halves
    // up, truncation below zero) or the nearest integer (halves to even).
    roundHalfUp,
    roundHalfEven
};

struct ParameterRow
{
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    ParameterKind kind = ParameterKind::continuous;
    const char* unit = "";
};

// How a processor's setParameter treats a value before it stores it.
struct ParameterPolicy
{
    bool clampToRange = false;    // into [minimum, maximum]; otherwise stored as passed
    bool ignoreUnchanged = false; // a value equal to the current one (after clamping) changes nothing
};

class ParameterTable
{
  public:
    // `rows` must outlive the table (static data). Every value starts at its row's default.
    ParameterTable(std::span<const ParameterRow> rows, ParameterPolicy policy);

    int size() const { return static_cast<int>(rows.size()); }

    // These throw std::out_of_range("Parameter index") for an index outside 0..size()-1.
    const ParameterRow& row(int index) const;
    void getRange(int index, float& minimum, float& maximum) const;
    float get(int index) const;

    // The value setParameter would store, before its kind's conversion (clamped when the policy clamps);
    // nothing when the value is not finite, or equal to the current one where the policy ignores those.
    // Throws for a bad index before it looks at the value.
    std::optional<float> accept(int index, float value) const;
    // Stores an accepted value after its kind's conversion; no checks. Returns what was stored.
    float store(int index, float value);
    // accept, then store: true when a value was stored.
    bool set(int index, float value);

    // The stored value as a switch or a whole number (the row's kind made it one). No index check: for the
    // processor's own reads by named index.
    bool isOn(int index) const { return values[static_cast<std::size_t>(index)].load(relaxed) != 0.0f; }
    int getInt(int index) const
    {
        return static_cast<int>(values[static_cast<std::size_t>(index)].load(relaxed));
    }
    float operator[](int index) const { return values[static_cast<std::size_t>(index)].load(relaxed); }

    // The value a row's kind makes of v.
    static float convert(ParameterKind kind, float v);

  private:
    static constexpr auto relaxed = std::memory_order_relaxed;

    void checkIndex(int index) const;

    std::span<const ParameterRow> rows;
    ParameterPolicy policy;
    std::unique_ptr<std::atomic<float>[]> values;
};

} // namespace kelm::audio
