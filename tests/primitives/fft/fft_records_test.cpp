// FFT spec records and the status and check order of every FFT operation, on every processor class.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fft/fft_kernels.h"
#include "fft/sse41_avx/fft_wide_kernels.h"
#include "fft/ssse3/fft_ssse3_kernels.h"
#include "primitives/support.h"

// One namespace per file: the test program compiles its sources in batches.
namespace KQ_UNITY_ID
{
namespace
{
using CreateFn = VpStatus (*)(VpFftSpec**, int32_t, int32_t, uint32_t);
using FreeFn = VpStatus (*)(VpFftSpec*);
using SizeFn = VpStatus (*)(const VpFftSpec*, int32_t*);

// Gathers the public entry points of one transform, so that a test body can run unchanged over
// kReal and kComplex. The flag real lets a body pick the expectation where the two transforms
// differ.
struct Kind
{
    const char* name;
    CreateFn create;
    FreeFn free;
    SizeFn size;
    bool real;
};
const Kind kReal{"real", vp_fft_real_create_f32, vp_fft_real_free_f32, vp_fft_real_get_buffer_size_f32, true};
const Kind kComplex{"complex", vp_fft_complex_create_c32, vp_fft_complex_free_c32,
                    vp_fft_complex_get_buffer_size_c32, false};

class FftRecords : public vptest::PerClass
{
};

// A row with several bad arguments expects the status of the check that runs first, which pins the
// sequence: null out pointer, order outside 0 to 30, flag, then the transform's own limit, 29 for
// real and 28 for complex.
TEST_P(FftRecords, CreateChecksOrderFlagAndPointerInThatOrder)
{
    // A non-null value that is only compared, never dereferenced. Starting from null would not
    // show whether a failing create had cleared the caller's pointer.
    VpFftSpec* const sentinel = reinterpret_cast<VpFftSpec*>(uintptr_t{0x1234});
    struct Row
    {
        int32_t order, flag;
        bool nullOut;
        // The two columns differ only for order 29 with a valid flag and pointer: a real transform
        // of order 29 runs a complex one of order 28, which is still in range, while complex order
        // 29 is past the limit.
        VpStatus realWant, complexWant;
    } rows[] = {
        {-1, VP_FFT_SCALE_NONE, false, VP_ERR_FFT_ORDER, VP_ERR_FFT_ORDER},
        {31, VP_FFT_SCALE_NONE, false, VP_ERR_FFT_ORDER, VP_ERR_FFT_ORDER},
        {31, 3, false, VP_ERR_FFT_ORDER, VP_ERR_FFT_ORDER}, // the range check comes first
        {30, 3, false, VP_ERR_FFT_FLAG, VP_ERR_FFT_FLAG},   // the flag before the upper limit
        {30, VP_FFT_SCALE_NONE, false, VP_ERR_FFT_ORDER, VP_ERR_FFT_ORDER},
        {29, VP_FFT_SCALE_NONE, true, VP_ERR_NULL_PTR, VP_ERR_NULL_PTR},
        {29, 0, false, VP_ERR_FFT_FLAG, VP_ERR_FFT_FLAG},
        {29, 16, false, VP_ERR_FFT_FLAG, VP_ERR_FFT_FLAG},
        {29, 5, false, VP_ERR_FFT_FLAG, VP_ERR_FFT_FLAG},
        {29, VP_FFT_SCALE_INVERSE, false, VP_ERR_MEMORY, VP_ERR_FFT_ORDER}, // heap refused below
        {28, VP_FFT_SCALE_INVERSE, false, VP_ERR_MEMORY, VP_ERR_MEMORY},
        {-1, 3, true, VP_ERR_NULL_PTR, VP_ERR_NULL_PTR},
    };
    // The heap refuses everything: a valid maximal order gets as far as the allocation.
    vptest::HeapRecorder heap;
    // VP_ERR_MEMORY therefore means that the arguments passed every check, and the test never has
    // to obtain the huge blocks of orders 28 and 29.
    heap.failAll = true;
    for (const Kind& k : {kReal, kComplex})
        for (const Row& r : rows)
        {
            VpFftSpec* out = sentinel;
            const VpStatus want = k.real ? r.realWant : r.complexWant;
            EXPECT_EQ(k.create(r.nullOut ? nullptr : &out, r.order, r.flag, 0), want)
                << k.name << " order " << r.order << " flag " << r.flag;
            EXPECT_EQ(out, sentinel);
        }
    // No request was granted, so a release here would be of a block that create never obtained.
    EXPECT_EQ(heap.freeCalls, 0);
}

TEST_P(FftRecords, FailedAllocationsReleaseWhatWasTaken)
{
    // Orders 0 and 7 need the spec block only, while 12 and 17 also need the temporary init buffer
    // and so have a second allocation that can fail.
    for (const Kind& k : {kReal, kComplex})
        for (int32_t order : {0, 7, 12, 17})
        {
            SCOPED_TRACE(testing::Message() << k.name << " order " << order);
            VpFftSpec* out = nullptr;
            {
                // Spec block refused.
                vptest::HeapRecorder heap;
                heap.failAll = true;
                EXPECT_EQ(k.create(&out, order, VP_FFT_SCALE_INVERSE, 1), VP_ERR_MEMORY);
                // The recorder counts refused requests too. One call means that create gave up at
                // once instead of going on to ask for the init buffer.
                EXPECT_EQ(heap.mallocCalls, 1);
            }
            if (order > 10)
            {
                // Init buffer refused: the spec block goes back.
                vptest::HeapRecorder heap;
                // The first request, for the spec block, succeeds and the second is refused. That
                // gives two counted calls and one release, because only the first returned memory.
                heap.failAfter = 1;
                EXPECT_EQ(k.create(&out, order, VP_FFT_SCALE_INVERSE, 1), VP_ERR_MEMORY);
                EXPECT_EQ(heap.mallocCalls, 2);
                EXPECT_EQ(heap.freeCalls, 1);
            }
            // Neither failure may hand out a record. After the second one the spec block has
            // already been released, so a non-null pointer here would dangle.
            EXPECT_EQ(out, nullptr);
            // Success: the init buffer is released at once, the spec block by free.
            vptest::HeapRecorder heap;
            ASSERT_EQ(k.create(&out, order, VP_FFT_SCALE_INVERSE, 1), VP_OK);
            // Counting the difference covers both cases: order 7 allocates once and releases
            // nothing, order 12 allocates twice and releases the init buffer, and each leaves one
            // live block.
            EXPECT_EQ(heap.mallocCalls - heap.freeCalls, 1);
            // This mark is what makes the later free call release the block. Records built
            // directly in a caller's block carry 0 instead.
            EXPECT_EQ(out->owns_memory, 1);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 32, 0u);
            EXPECT_EQ(k.free(out), VP_OK);
            EXPECT_EQ(heap.mallocCalls, heap.freeCalls);
        }
}

TEST_P(FftRecords, HeaderHoldsKindOrderScaleAndHint)
{
    struct Row
    {
        // fwd and inv are the expected scale_forward and scale_inverse marks, which say in which
        // direction the stored scale is applied. The square root mode sets both, so a round trip
        // is scaled by 1/N in total.
        int32_t flag, fwd, inv;
    } rows[] = {{VP_FFT_SCALE_FORWARD, 1, 0},
                {VP_FFT_SCALE_INVERSE, 0, 1},
                {VP_FFT_SCALE_SQRT, 1, 1},
                {VP_FFT_SCALE_NONE, 0, 0}};
    for (const Kind& k : {kReal, kComplex})
        for (const Row& r : rows)
            for (int32_t order : {0, 3, 9})
            {
                VpFftSpec* s = nullptr;
                ASSERT_EQ(k.create(&s, order, r.flag, 77u), VP_OK);
                EXPECT_EQ(s->kind, k.real ? VP_CTX_FFT_REAL_F32 : VP_CTX_FFT_COMPLEX_C32);
                EXPECT_EQ(s->order, order);
                EXPECT_EQ(s->hint, 77);
                EXPECT_EQ(s->scale_forward, r.fwd);
                EXPECT_EQ(s->scale_inverse, r.inv);
                // Powers of two this small convert to float exactly, so 1.0f / n below is exact as
                // well, 1/512 for order 9, and can be compared for equality.
                const float n = static_cast<float>(1 << order);
                // The bit pattern is compared because -0.0f would also equal 0.0f. The scale has
                // to be positive zero.
                if (r.flag == VP_FFT_SCALE_NONE)
                    EXPECT_EQ(vptest::bitsOf(s->scale), 0u);
                else if (r.flag == VP_FFT_SCALE_SQRT)
                {
                    // One Newton step on the estimate: within a few units of 1/sqrt(N).
                    const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(n)));
                    // The step is y * (3 - n*y*y) / 2 with the signs turned round. For n = 8 and
                    // an estimate of 0.3535, n*y*y is 0.999698 and the result is 0.3535534. Exact
                    // equality holds only if the operations keep this grouping, since another one
                    // may round differently.
                    EXPECT_EQ(s->scale, (y * ((n * y) * y - 3.0f)) * -0.5f);
                    // The equality above would also accept a formula that is wrong in both places,
                    // so the result is checked against an independent double value too.
                    EXPECT_NEAR(s->scale, 1.0 / std::sqrt(static_cast<double>(n)), 2e-7);
                }
                else
                    EXPECT_EQ(s->scale, 1.0f / n);
                EXPECT_EQ(k.free(s), VP_OK);
            }
}

// Each class's record layout: the last complex order of its unrolled kernels and of its mixed-radix
// kernels, its size query for the large orders, and its spec size and init operations.
struct Layout
{
    // Both limits are inclusive and count complex orders. A real order m has to be compared as m -
    // 1. Orders above mixedMax belong to the large driver.
    int32_t smallMax, mixedMax;
    // The outputs are, in order, the table bytes, the init bytes and the work bytes, the last
    // without the 32 bytes of slack that the public query adds.
    void (*largeSizes)(int32_t, int32_t*, int32_t*, int32_t*);
    // The three outputs are the spec block, the init buffer and the work buffer in bytes. Here the
    // work size already includes its 32 bytes of slack.
    VpStatus (*realSizes)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*);
    VpStatus (*complexSizes)(int32_t, int32_t, uint32_t, int32_t*, int32_t*, int32_t*);
    // The last two arguments are the memory for the record and the init buffer. The init buffer
    // may be null when the size kernel reports 0 bytes for it.
    VpStatus (*realInit)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*);
    VpStatus (*complexInit)(VpFftSpec**, int32_t, int32_t, uint32_t, void*, void*);
};
const Layout kBaseLayout{5,
                         16,
                         vpk_fft_large_sizes_sse2,
                         vpk_fft_real_spec_sizes_f32_sse2,
                         vpk_fft_complex_spec_sizes_c32_sse2,
                         vpk_fft_real_spec_init_f32_sse2,
                         vpk_fft_complex_spec_init_c32_sse2};
const Layout kClass4Layout{5,
                           17,
                           vpk_fft_large_sizes_sse41,
                           vpk_fft_real_spec_sizes_f32_sse41,
                           vpk_fft_complex_spec_sizes_c32_sse41,
                           vpk_fft_real_spec_init_f32_sse41,
                           vpk_fft_complex_spec_init_c32_sse41};
const Layout kClass5Layout{6,
                           18,
                           vpk_fft_large_sizes_avx,
                           vpk_fft_real_spec_sizes_f32_avx,
                           vpk_fft_complex_spec_sizes_c32_avx,
                           vpk_fft_real_spec_init_f32_avx,
                           vpk_fft_complex_spec_init_c32_avx};
// Classes 2 and 3: the mixed-radix range includes the order of the separate bit reversal.
const Layout kClass2Layout{5,
                           17,
                           vpk_fft_large_sizes_ssse3,
                           vpk_fft_real_spec_sizes_f32_ssse3,
                           vpk_fft_complex_spec_sizes_c32_ssse3,
                           vpk_fft_real_spec_init_f32_ssse3,
                           vpk_fft_complex_spec_init_c32_ssse3};
const Layout kClass3Layout{5,
                           15,
                           vpk_fft_large_sizes_movbe,
                           vpk_fft_real_spec_sizes_f32_movbe,
                           vpk_fft_complex_spec_sizes_c32_movbe,
                           vpk_fft_real_spec_init_f32_movbe,
                           vpk_fft_complex_spec_init_c32_movbe};
// Class numbers without a case of their own fall back to the SSE2 layout, so a new class with
// different limits needs an entry here or the tests will expect the base values.
const Layout& layoutOf(int cls)
{
    switch (cls)
    {
    case 2:
        return kClass2Layout;
    case 3:
        return kClass3Layout;
    case 4:
        return kClass4Layout;
    case 5:
        return kClass5Layout;
    default:
        return kBaseLayout;
    }
}

// Work-buffer sizes the query reports, by order: none for the unrolled orders, one complex data set for the
// mixed-radix ones, the large driver's needs above.
TEST_P(FftRecords, BufferSizesPerOrder)
{
    const Layout& l = layoutOf(cls());
    // Gives the byte count the public query should report for complex order n. A data set is 2^n
    // values of 8 bytes, plus 32 so that a caller's unaligned pointer can be moved up to a
    // boundary: order 8 gives 2048 + 32 = 2080.
    auto complexWork = [&](int32_t n)
    {
        if (n <= l.smallMax)
            return 0;
        if (n <= l.mixedMax)
            return vpk::align32(8 << n) + 32;
        // init starts at -1 so that the check for 0 proves the kernel wrote it.
        int32_t tables = 0, init = -1, work = 0;
        l.largeSizes(n, &tables, &init, &work);
        EXPECT_EQ(init, 0);
        return work + 32;
    };
    // Complex order 21 and real order 21, which runs complex order 20, both lie above the highest
    // mixedMax of 18, so every class reaches its large driver in this loop.
    for (int32_t order = 0; order <= 21; ++order)
    {
        SCOPED_TRACE(order);
        // Real order 7 runs complex order 6: in the base class that needs 512 + 32 = 544 bytes, in
        // class 5 order 6 is still unrolled and needs none.
        const int32_t realWant = order <= 4 ? 0 : complexWork(order - 1);
        const int32_t complexWant = complexWork(order);
        for (const Kind& k : {kReal, kComplex})
        {
            VpFftSpec* s = nullptr;
            ASSERT_EQ(k.create(&s, order, VP_FFT_SCALE_NONE, 0), VP_OK);
            int32_t size = -1;
            EXPECT_EQ(k.size(s, &size), VP_OK);
            EXPECT_EQ(size, k.real ? realWant : complexWant) << k.name;
            EXPECT_EQ(k.free(s), VP_OK);
        }
    }
    // The large drivers' needs, class by class: the larger of the innermost sub-transform, every level's
    // gathered block and, from the tiled orders on, two 64 x 64 tiles.
    const int32_t base[12] = {65536,  131072, 262144, 524288, 262144, 262144,
                              262144, 524288, 262144, 262144, 262144, 524288};
    const int32_t class4[11] = {131072, 262144,  131072, 131072, 131072, 262144,
                                524288, 1048576, 131072, 262144, 131072};
    const int32_t class5[10] = {262144, 524288,  1048576, 2097152, 262144,
                                524288, 1048576, 2097152, 262144,  524288};
    // These size kernels are called directly, whatever class the test runs as. Each table starts
    // at the first order above its class's mixedMax, and the two conditions below keep n - 18 and
    // n - 19 from going negative.
    for (int32_t n = 17; n <= 28; ++n)
    {
        int32_t tables = 0, init = -1, work = 0;
        vpk_fft_large_sizes_sse2(n, &tables, &init, &work);
        EXPECT_EQ(work, base[n - 17]) << n;
        if (n >= 18)
        {
            vpk_fft_large_sizes_sse41(n, &tables, &init, &work);
            EXPECT_EQ(work, class4[n - 18]) << "class 4 " << n;
        }
        if (n >= 19)
        {
            vpk_fft_large_sizes_avx(n, &tables, &init, &work);
            EXPECT_EQ(work, class5[n - 19]) << "class 5 " << n;
        }
    }
}

TEST_P(FftRecords, TablesOfEachOrderStayInsideTheBlock)
{
    // The last table ends no further than the block the size kernel asked for.
    const Layout& l = layoutOf(cls());
    for (const Kind& k : {kReal, kComplex})
        for (int32_t order = 0; order <= 21; ++order)
        {
            SCOPED_TRACE(testing::Message() << k.name << " order " << order);
            int32_t specBytes = 0, initBytes = 0, workBytes = 0;
            const auto sizes = k.real ? l.realSizes : l.complexSizes;
            ASSERT_EQ(sizes(order, VP_FFT_SCALE_NONE, 0, &specBytes, &initBytes, &workBytes), VP_OK);
            // The 64 extra bytes are a guard zone behind the reserved size. The fill value lets
            // the loop below notice a write into it.
            std::vector<unsigned char> block(static_cast<size_t>(specBytes) + 64, 0xAB);
            // The extra byte keeps the vector from being empty when no init buffer is needed. In
            // that case the init call gets a null pointer instead.
            std::vector<unsigned char> init(static_cast<size_t>(initBytes) + 1);
            unsigned char* start = vpk::nextBoundary(block.data());
            // The reserved size includes the bytes lost to alignment. If start lies 16 bytes into
            // the block, the record has 16 bytes less than specBytes, and start + room is still
            // the end of the reservation. The loop then covers exactly the 64 guard bytes.
            const size_t room = static_cast<size_t>(specBytes) - static_cast<size_t>(start - block.data());
            const auto initFn = k.real ? l.realInit : l.complexInit;
            VpFftSpec* s = nullptr;
            ASSERT_EQ(initFn(&s, order, VP_FFT_SCALE_NONE, 0, start, initBytes > 0 ? init.data() : nullptr),
                      VP_OK);
            // The record was built in memory the caller supplied, so free must not try to release
            // it.
            EXPECT_EQ(s->owns_memory, 0);
            // Nothing written past the room the size kernel reserved.
            for (size_t i = room; i < block.size() - static_cast<size_t>(start - block.data()); ++i)
                ASSERT_EQ(start[i], 0xAB) << "byte " << i;
            // The record stores the bare need while the size kernel adds 32 bytes for alignment. A
            // need of zero stays zero and does not become 32.
            EXPECT_EQ(workBytes, s->work_buffer_size > 0 ? s->work_buffer_size + 32 : 0);
        }
}

TEST_P(FftRecords, SmallOrdersCarryNoTables)
{
    // Real orders up to one above the class's unrolled complex kernels carry only recombination tables.
    const int32_t smallMax = layoutOf(cls()).smallMax;
    // The upper bound is one higher than for complex because real order m runs complex order m -
    // 1. In class 5, real order 7 still uses the unrolled complex kernel of order 6.
    for (int32_t order = 0; order <= smallMax + 1; ++order)
    {
        VpFftSpec* s = nullptr;
        ASSERT_EQ(vp_fft_real_create_f32(&s, order, VP_FFT_SCALE_NONE, 0), VP_OK);
        EXPECT_EQ(s->bitrev_table, nullptr);
        EXPECT_EQ(s->twiddles, nullptr);
        // Both recombination tables appear from real order 5 on, in every class. Lower real orders
        // must leave the pointers null.
        EXPECT_EQ(s->real_forward_twiddles != nullptr, order >= 5);
        EXPECT_EQ(s->real_inverse_twiddles != nullptr, order >= 5);
        EXPECT_EQ(s->work_buffer_size, 0);
        EXPECT_EQ(vp_fft_real_free_f32(s), VP_OK);
        // Complex order smallMax + 1 is the first mixed-radix order and does need tables, so the
        // complex half stops one order sooner.
        if (order <= smallMax)
        {
            ASSERT_EQ(vp_fft_complex_create_c32(&s, order, VP_FFT_SCALE_NONE, 0), VP_OK);
            EXPECT_EQ(s->bitrev_table, nullptr);
            EXPECT_EQ(s->twiddles, nullptr);
            EXPECT_EQ(s->work_buffer_size, 0);
            EXPECT_EQ(vp_fft_complex_free_c32(s), VP_OK);
        }
    }
}

TEST_P(FftRecords, FreeAndBufferSizeCheckPointerThenKind)
{
    VpFftSpec *real = nullptr, *cplx = nullptr;
    // Order 8 lies in the mixed-radix range of every class, so the buffer size expected further
    // down does not depend on the class.
    ASSERT_EQ(vp_fft_real_create_f32(&real, 8, VP_FFT_SCALE_NONE, 0), VP_OK);
    ASSERT_EQ(vp_fft_complex_create_c32(&cplx, 8, VP_FFT_SCALE_NONE, 0), VP_OK);
    int32_t size = -1;
    EXPECT_EQ(vp_fft_real_free_f32(nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fft_complex_free_c32(nullptr), VP_ERR_NULL_PTR);
    // A record of the other kind must be refused before anything is released or cleared. Both
    // records are used again below and freed properly at the end, which would fail if these calls
    // had touched them.
    EXPECT_EQ(vp_fft_real_free_f32(cplx), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_fft_complex_free_c32(real), VP_ERR_CONTEXT);
    EXPECT_EQ(cplx->kind, VP_CTX_FFT_COMPLEX_C32); // still valid
    EXPECT_EQ(vp_fft_real_get_buffer_size_f32(real, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fft_real_get_buffer_size_f32(nullptr, &size), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fft_complex_get_buffer_size_c32(nullptr, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vp_fft_complex_get_buffer_size_c32(real, &size), VP_ERR_CONTEXT);
    EXPECT_EQ(vp_fft_real_get_buffer_size_f32(cplx, &size), VP_ERR_CONTEXT);
    // None of the failing queries may write the output, so it still holds its starting value.
    EXPECT_EQ(size, -1);
    EXPECT_EQ(vp_fft_complex_get_buffer_size_c32(cplx, &size), VP_OK);
    EXPECT_EQ(size, 8 * 256 + 32);
    // A record whose block the caller owns: free clears the kind and releases nothing.
    alignas(32) unsigned char block[512];
    VpFftSpec* mine = nullptr;
    // Real order 3 has no tables and no init buffer, so this small stack block is enough and the
    // last argument can be null.
    ASSERT_EQ(vpk_fft_real_spec_init_f32_sse2(&mine, 3, VP_FFT_SCALE_NONE, 0, block, nullptr), VP_OK);
    {
        vptest::HeapRecorder heap;
        EXPECT_EQ(vp_fft_real_free_f32(mine), VP_OK);
        EXPECT_EQ(heap.freeCalls, 0);
    }
    // Reading the record after free is valid here because the block is still on the stack. The
    // cleared kind makes later calls with this record fail the kind check.
    EXPECT_EQ(mine->kind, 0);
    EXPECT_EQ(vp_fft_real_free_f32(real), VP_OK);
    EXPECT_EQ(vp_fft_complex_free_c32(cplx), VP_OK);
}

TEST_P(FftRecords, InitChecksItsOwnArguments)
{
    alignas(32) unsigned char block[512];
    VpFftSpec* s = nullptr;
    EXPECT_EQ(vpk_fft_real_spec_init_f32_sse2(nullptr, 3, 8, 0, block, nullptr), VP_ERR_NULL_PTR);
    // The init functions apply the same upper limits as create: 30 is one too many for real and 29
    // one too many for complex.
    EXPECT_EQ(vpk_fft_real_spec_init_f32_sse2(&s, 30, 8, 0, block, nullptr), VP_ERR_FFT_ORDER);
    EXPECT_EQ(vpk_fft_complex_spec_init_c32_sse2(&s, 29, 8, 0, block, nullptr), VP_ERR_FFT_ORDER);
    EXPECT_EQ(vpk_fft_real_spec_init_f32_sse2(&s, 3, 8, 0, nullptr, nullptr), VP_ERR_NULL_PTR);
    EXPECT_EQ(vpk_fft_real_spec_init_f32_sse2(&s, 3, 3, 0, block, nullptr), VP_ERR_FFT_FLAG);
    // The block has no initializer, so this zero has to come from init itself: a call refused for
    // its flag leaves a record that does not pass as a valid one.
    EXPECT_EQ(reinterpret_cast<VpFftSpec*>(block)->kind, 0);
    // Above order 10 the sine table needs the init buffer.
    EXPECT_EQ(vpk_fft_complex_spec_init_c32_sse2(&s, 11, 8, 0, block, nullptr), VP_ERR_NULL_PTR);
    // No failing call may publish the record, not even the last one, whose order, flag and block
    // were all acceptable.
    EXPECT_EQ(s, nullptr);
}

VP_INSTANTIATE_PER_CLASS(FftRecords);

// ---- Transform statuses ---------------------------------------------------------------------------------
class FftOperations : public vptest::PerClass
{
};

// Pairing a wrong-kind record with null data pointers shows the order: VP_ERR_CONTEXT comes back,
// so the kind is checked before src and dst. A null record gives VP_ERR_NULL_PTR first of all.
TEST_P(FftOperations, RecordIsCheckedBeforeTheDataPointers)
{
    VpFftSpec *real = nullptr, *cplx = nullptr;
    ASSERT_EQ(vp_fft_real_create_f32(&real, 7, VP_FFT_SCALE_NONE, 0), VP_OK);
    ASSERT_EQ(vp_fft_complex_create_c32(&cplx, 7, VP_FFT_SCALE_NONE, 0), VP_OK);
    // A complex transform of order 7 covers 128 values, or 256 floats, so the same two buffers
    // serve both kinds. The 5.0f fill shows whether any refused call wrote output.
    std::vector<float> src(256, 1.0f), dst(258, 5.0f);
    auto* cs = reinterpret_cast<const VpComplexF32*>(src.data());
    auto* cd = reinterpret_cast<VpComplexF32*>(dst.data());
    using RealFn = VpStatus (*)(const float*, float*, const VpFftSpec*, void*);
    using CplxFn = VpStatus (*)(const VpComplexF32*, VpComplexF32*, const VpFftSpec*, void*);
    for (RealFn f : {RealFn{vp_fft_real_forward_f32}, RealFn{vp_fft_real_inverse_f32}})
    {
        EXPECT_EQ(f(nullptr, nullptr, nullptr, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(f(nullptr, nullptr, cplx, nullptr), VP_ERR_CONTEXT);
        EXPECT_EQ(f(nullptr, dst.data(), real, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(f(src.data(), nullptr, real, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(f(src.data(), dst.data(), cplx, nullptr), VP_ERR_CONTEXT);
    }
    for (CplxFn f : {CplxFn{vp_fft_complex_forward_c32}, CplxFn{vp_fft_complex_inverse_c32}})
    {
        EXPECT_EQ(f(nullptr, nullptr, nullptr, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(f(nullptr, nullptr, real, nullptr), VP_ERR_CONTEXT);
        EXPECT_EQ(f(nullptr, cd, cplx, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(f(cs, nullptr, cplx, nullptr), VP_ERR_NULL_PTR);
        EXPECT_EQ(f(cs, cd, real, nullptr), VP_ERR_CONTEXT);
    }
    for (float x : dst)
        ASSERT_EQ(x, 5.0f);
    EXPECT_EQ(vp_fft_real_free_f32(real), VP_OK);
    EXPECT_EQ(vp_fft_complex_free_c32(cplx), VP_OK);
}

// A null work argument costs one allocation and one release when the record needs a buffer, none
// otherwise; a refused allocation leaves dst untouched. With a work buffer no heap call happens.
TEST_P(FftOperations, WorkBufferAllocationPerCall)
{
    struct Row
    {
        bool real;
        // The orders lie on both sides of the points where a class starts to need a work buffer,
        // real 6 to 8 and complex 5 to 7, and also reach the mixed-radix and large ranges.
        int32_t order;
    } rows[] = {{true, 0},  {true, 4},   {true, 6},   {true, 7},   {true, 8},
                {true, 12}, {true, 17},  {true, 18},  {false, 5},  {false, 6},
                {false, 7}, {false, 15}, {false, 16}, {false, 17}, {false, 20}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(testing::Message() << (r.real ? "real" : "complex") << " order " << r.order);
        VpFftSpec* s = nullptr;
        ASSERT_EQ(
            (r.real ? vp_fft_real_create_f32 : vp_fft_complex_create_c32)(&s, r.order, VP_FFT_SCALE_SQRT, 0),
            VP_OK);
        int32_t bytes = 0;
        (r.real ? vp_fft_real_get_buffer_size_f32 : vp_fft_complex_get_buffer_size_c32)(s, &bytes);
        const size_t n = size_t{1} << r.order;
        std::vector<float> src(2 * n + 2, 0.5f), dst(2 * n + 2, 7.0f);
        // The extra byte makes room for passing the buffer from its second byte on while still
        // leaving the full queried size behind that address.
        std::vector<unsigned char> work(static_cast<size_t>(bytes) + 1);
        const bool needs = s->work_buffer_size > 0;
        const int32_t smallMax = layoutOf(cls()).smallMax; // real order m runs complex order m - 1
        EXPECT_EQ(needs, r.order > (r.real ? smallMax + 1 : smallMax));
        // dir 0 runs the forward transform and any other value the inverse, with w as the work
        // argument. src is never written, so each run reads the same input.
        auto run = [&](int dir, void* w)
        {
            auto* cs = reinterpret_cast<const VpComplexF32*>(src.data());
            auto* cd = reinterpret_cast<VpComplexF32*>(dst.data());
            if (r.real)
                return dir == 0 ? vp_fft_real_forward_f32(src.data(), dst.data(), s, w)
                                : vp_fft_real_inverse_f32(src.data(), dst.data(), s, w);
            return dir == 0 ? vp_fft_complex_forward_c32(cs, cd, s, w)
                            : vp_fft_complex_inverse_c32(cs, cd, s, w);
        };
        for (int dir = 0; dir < 2; ++dir)
        {
            {
                // Refilled for each direction, because the successful runs of the previous one
                // have overwritten dst.
                std::fill(dst.begin(), dst.end(), 7.0f);
                vptest::HeapRecorder heap;
                heap.failAll = true;
                // A record without a work buffer makes no heap request, so the refusing heap does
                // not affect it and the transform succeeds.
                EXPECT_EQ(run(dir, nullptr), needs ? VP_ERR_MEMORY : VP_OK);
                if (needs)
                {
                    for (float x : dst)
                        ASSERT_EQ(x, 7.0f);
                }
            }
            {
                vptest::HeapRecorder heap;
                EXPECT_EQ(run(dir, nullptr), VP_OK);
                EXPECT_EQ(heap.mallocCalls, needs ? 1 : 0);
                EXPECT_EQ(heap.freeCalls, heap.mallocCalls);
                if (needs)
                {
                    // The internal request adds 40 bytes to the bare need, where the public query
                    // adds 32. Complex order 7 needs 1024 bytes, so the query reports 1056 and the
                    // call asks for 1064.
                    EXPECT_EQ(heap.lastRequest, static_cast<size_t>(s->work_buffer_size) + 40u);
                }
            }
            {
                vptest::HeapRecorder heap;
                // The pointer is off by one on purpose: the call has to align it by itself and
                // still fit into the size the query reported. For records that need no buffer it
                // is merely a non-null value.
                EXPECT_EQ(run(dir, work.data() + 1), VP_OK);
                EXPECT_EQ(heap.mallocCalls + heap.freeCalls, 0);
            }
        }
        (r.real ? vp_fft_real_free_f32 : vp_fft_complex_free_c32)(s);
    }
}

VP_INSTANTIATE_PER_CLASS(FftOperations);
} // namespace
} // namespace KQ_UNITY_ID
