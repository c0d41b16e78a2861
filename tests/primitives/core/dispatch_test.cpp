// The dispatch tables as data: every operation x class reaches the variant its sharing pattern names,
// and each entry point forwards to the current class's variant.
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/dispatch_tables.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
struct DispatchRow
{
    int index;
    const char* op;
    std::array<const void*, 6> table;
    std::array<const void*, 6> expected;
    std::array<const char*, 6> names;
};

template <typename F>
DispatchRow makeRow(int index, const char* op, F* const (&table)[6], std::initializer_list<F*> expected,
                    std::array<const char*, 6> names)
{
    DispatchRow row{index, op, {}, {}, names};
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
#include "primitives/core/dispatch_rows.inc"
    };
    return all;
}

// The operations of the data file the generator reads, in table order.
std::vector<std::string> listedOperations()
{
    std::ifstream in(VP_DISPATCH_OPERATIONS_FILE);
    std::vector<std::string> ops;
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string keyword, name;
        if (words >> keyword >> name && keyword == "op")
            ops.push_back("vp_" + name);
    }
    return ops;
}

TEST(DispatchTables, EveryOperationReachesTheNamedVariantPerClass)
{
    for (const DispatchRow& row : rows())
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(row.table[c], row.expected[c])
                << row.op << " class " << c << " should reach " << row.names[c];
}

TEST(DispatchTables, EveryListedOperationHasARowInTableOrder)
{
    const std::vector<std::string> listed = listedOperations();
    ASSERT_FALSE(listed.empty()) << "cannot read " << VP_DISPATCH_OPERATIONS_FILE;
    std::vector<std::string> checked;
    for (const DispatchRow& row : rows())
        checked.push_back(row.op);
    EXPECT_EQ(checked, listed);
}

// The lowest class a variant's instruction set serves, from its name's tag.
int levelOfVariant(const std::string& name)
{
    const std::string tag = name.substr(name.rfind('_') + 1);
    if (tag == "ssse3")
        return 2;
    if (tag == "movbe")
        return 3;
    if (tag == "sse41")
        return 4;
    if (tag == "avx")
        return 5;
    return 0; // sse2 and the class-independent "any"
}

// Entries where a class reaches a variant built for a higher class (it would run instructions the
// processor may lack), as "operation class variant".
std::vector<std::string> variantsAboveTheirClass(const std::vector<DispatchRow>& table)
{
    std::vector<std::string> found;
    for (const DispatchRow& row : table)
        for (int c = 0; c < 6; ++c)
            if (levelOfVariant(row.names[c]) > c)
                found.push_back(std::string(row.op) + " class " + std::to_string(c) + " " + row.names[c]);
    return found;
}

TEST(DispatchTables, NoClassReachesAVariantAboveItsInstructionSet)
{
    EXPECT_EQ(variantsAboveTheirClass(rows()), std::vector<std::string>{});
    // The check itself: a pattern that sends class 2 to the class-4 variant is caught.
    DispatchRow planted = rows()[0];
    planted.names[2] = "vp_div_inplace_f32_sse41";
    EXPECT_EQ(variantsAboveTheirClass({planted}),
              std::vector<std::string>{"vp_div_inplace_f32 class 2 vp_div_inplace_f32_sse41"});
}

TEST(DispatchTables, IndicesFollowTableOrder)
{
    for (size_t i = 0; i < rows().size(); ++i)
        EXPECT_EQ(rows()[i].index, static_cast<int>(i));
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
} // namespace KQ_UNITY_ID
