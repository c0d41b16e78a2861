// The dispatch tables as data: every operation x class reaches the variant its sharing pattern names,
// and each entry point forwards to the current class's variant.
#include <array>
#include <functional>
#include <iostream>
#include <set>
#include <type_traits>

#include "core/dispatch_tables.h"
#include "support.h"

namespace
{
struct DispatchRow
{
    int index;
    const char* op;
    std::array<const void*, 6> table;
    std::array<const void*, 6> expected;
    std::array<const char*, 6> names;
    std::function<bool()> isPlaceholder; // the class 0 variant still answers "not built"
};

template <typename R, typename... A> bool answersNotBuilt(R (*fn)(A...))
{
    if constexpr (std::is_same_v<R, VpStatus>)
        return fn(A{}...) == vpk::kNotBuilt; // real variants reject zero arguments with an error of their own
    else
        return false;
}

template <typename F>
DispatchRow makeRow(int index, const char* op, F* const (&table)[6], std::initializer_list<F*> expected,
                    std::array<const char*, 6> names)
{
    DispatchRow row{index, op, {}, {}, names, [t = table[0]] { return answersNotBuilt(t); }};
    for (int c = 0; c < 6; ++c)
    {
        row.table[c] = reinterpret_cast<const void*>(table[c]);
        row.expected[c] = reinterpret_cast<const void*>(expected.begin()[c]);
    }
    return row;
}

const std::vector<DispatchRow>& rows()
{
    static const std::vector<DispatchRow> all = {
#include "dispatch_rows.inc"
    };
    return all;
}

TEST(DispatchTables, EveryOperationReachesTheNamedVariantPerClass)
{
    ASSERT_EQ(rows().size(), 74u);
    std::vector<std::string> placeholders;
    for (const DispatchRow& row : rows())
    {
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(row.table[c], row.expected[c])
                << row.op << " class " << c << " should reach " << row.names[c];
        if (row.isPlaceholder())
            placeholders.push_back(row.op);
    }
    std::cout << "[ placeholders ] " << placeholders.size() << " operations not built yet:";
    for (const auto& p : placeholders)
        std::cout << ' ' << p;
    std::cout << '\n';
    ::testing::Test::RecordProperty("placeholders", static_cast<int>(placeholders.size()));
}

TEST(DispatchTables, IndicesFollowTableOrder)
{
    for (size_t i = 0; i < rows().size(); ++i)
        EXPECT_EQ(rows()[i].index, static_cast<int>(i));
}

TEST(DispatchTables, SharingCounts)
{
    // 53 operations have four variants; the rest share as their patterns say.
    int fourVariant = 0;
    for (const DispatchRow& row : rows())
    {
        std::set<const void*> distinct(row.table.begin(), row.table.end());
        fourVariant += distinct.size() == 4 && row.table[0] == row.table[1] && row.table[2] == row.table[3];
    }
    EXPECT_EQ(fourVariant, 53);
}

TEST(DispatchTables, EntryPointFollowsTheCurrentClass)
{
    // vp_malloc's class variants are built in every class; the entry point forwards size and result.
    vptest::HeapRecorder heap;
    for (int c = 0; c < 6; ++c)
    {
        vptest::CpuClassGuard guard(c);
        void* p = vp_malloc(100);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.lastRequest, 140u);
        vp_free(p);
    }
    EXPECT_EQ(heap.freeCalls, 6);
}
} // namespace
