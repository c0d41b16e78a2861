// Compiled once per processor class (tests/CMakeLists.txt) with that class's flags: runs the vector layer
// on given lanes and writes every result out, so the per-class test can check each lane against scalar
// arithmetic. Only called on processors that can run the class.
#include <cstring>

#include "core/class_name.h"
#include "simd/vec.h"
#include "primitives/simd/simd_probe.h"

namespace
{
using namespace vpk::VP_CLASS_NS;

// A write cursor over the result buffer. Position is the only label a result has, so the order of
// the put calls is the layout the reader of the buffer must follow. Nothing checks bounds here:
// the caller's buffer must hold kSimdProbeFloats floats.
struct Out
{
    float* p;
    void put(V4f v)
    {
        // The store has to be unaligned: a scalar put moves p by one float, so later vectors start
        // at any multiple of 4 bytes.
        v.storeu(p);
        p += 4;
    }
    void put(float x) { *p++ = x; }
};
} // namespace

// Fills out with kSimdProbeFloats = 2 * (190 * 4 + 8) = 1536 floats. Both inputs need eight
// readable floats, and the AVX part also reads b[8]. The array a should be 16-byte aligned,
// because one integer load below uses load rather than loadu. Adding, removing or moving a put
// changes the layout for every class, so the count in the header and the reader must change with
// it.
extern "C" void VP_CLASS_NAME(vptest_simd_probe)(const float* a, const float* b, float* out)
{
    Out o{out};
    // The pass with h = 0 writes 768 floats for lanes 0 to 3, then h = 4 writes the same sequence
    // for lanes 4 to 7. A result at offset n in the first half therefore has its counterpart at n
    // + 768.
    for (int h = 0; h < 8; h += 4)
    {
        const V4f x = V4f::loadu(a + h), y = V4f::loadu(b + h);
        // The comma operator evaluates left to right, so results land in the order they are read
        // here. Function arguments would not give that guarantee.
        o.put(x + y), o.put(x - y), o.put(x * y), o.put(x / y);
        // Masking with 0x7FFFFFFF clears the sign bit, so sqrt gets no negative number: -4 becomes
        // 4 and yields 2.
        o.put(min(x, y)), o.put(max(x, y)), o.put(sqrt(bitAnd(x, V4f{splatBitsF(0x7FFFFFFFu)})));
        o.put(bitAnd(x, y)), o.put(bitOr(x, y)), o.put(bitXor(x, y)), o.put(bitAndNot(x, y));
        o.put(select(cmpLt(x, y), x, y)), o.put(select(cmpLe(x, y), y, x)), o.put(select(cmpEq(x, y), x, y));
        // The mask is a number from 0 to 15, which a float holds exactly; lanes 0 and 2 true give
        // 5.
        o.put(static_cast<float>(moveMask(cmpLt(x, y))));
        o.put(interleaveLo(x, y)), o.put(interleaveHi(x, y)), o.put(reverse(x)), o.put(lane0(y));
        // Both operand orders are written because they agree for ordinary numbers and can differ
        // only in which NaN comes out when both operands are NaN.
        o.put(addInOrder(x, y)), o.put(mulInOrder(x, y)), o.put(addInOrder(y, x)), o.put(mulInOrder(y, x));
        o.put(addInOrder(lane0(x), lane0(y))), o.put(mulInOrder(lane0(y), lane0(x)));
        o.put(V4f{select(cmpLt(x, y).v, x.v, y.v)});
        // Flipping the top bit negates without arithmetic: 1.0 is 0x3F800000 and becomes
        // 0xBF800000, which is -1.0.
        o.put(floatOf(bitsOf(a[h]) ^ 0x80000000u)), o.put(loadAny(b + h + 1));
        o.put(V4f{load2f(a + h + 1)});
        // The -1 fill shows how far a partial store reaches: after a two-float store, lanes 2 and
        // 3 must still be -1. The later arrays filled with -1 serve the same purpose.
        alignas(16) float pair[4] = {-1, -1, -1, -1};
        store2f(pair, x.v);
        o.put(V4f::load(pair));
        // Encodes two answers in one float. With a on a 16-byte boundary the first test is true,
        // and a + h + 1 lies 4 bytes further, so the second is false and the result is 1. With a 4
        // bytes past such a boundary the result is 2.
        o.put(static_cast<float>(isAligned(a + h, 16) + 2 * isAligned(a + h + 1, 8)));
        // Each double is two neighbouring input floats read as one 64-bit pattern, with a[h + 1]
        // supplying the sign and exponent. _mm_set_pd takes the high lane first, so dy is -0.5 in
        // lane 0 and 2.0 in lane 1.
        const V2d dx = V2d::loadu(reinterpret_cast<const double*>(a + h)), dy = V2d{_mm_set_pd(2.0, -0.5)};
        double d[2];
        (dx * dy + dy).storeu(d);
        // Two doubles occupy the space of four floats, so they are copied as raw bytes and the
        // cursor moves by one four-lane result.
        std::memcpy(o.p, d, 16), o.p += 4;
        // Integer lanes on the bit patterns.
        const V4i xi = asInts(x), yi = asInts(y);
        // Integer results go out as bit patterns, not converted values, so they have to be read
        // back as bits; many are NaNs or denormals when seen as floats.
        o.put(asFloats(xi + yi)), o.put(asFloats(xi - yi));
        o.put(asFloats(shiftLeft<3>(xi))), o.put(asFloats(shiftRightLogical<5>(xi)));
        // Differs from the logical shift only when the top bit is set: for -1.0f, 0xBF800000, this
        // gives 0xFDFC0000 where the logical shift gives 0x05FC0000.
        o.put(asFloats(shiftRightArithmetic<5>(xi)));
        // Signed order on float patterns reverses for negative floats: -2.0f (0xC0000000) compares
        // greater than -1.0f (0xBF800000).
        o.put(asFloats(cmpEq(xi, yi))), o.put(asFloats(cmpGt(xi, yi))), o.put(asFloats(cmpLt(xi, yi)));
        o.put(asFloats(select(cmpGt(xi, yi), xi, yi)));
        o.put(asFloats(bitAnd(xi, yi))), o.put(asFloats(bitOr(xi, yi))), o.put(asFloats(bitXor(xi, yi)));
        o.put(asFloats(bitAndNot(xi, yi))), o.put(asFloats(interleaveLo(xi, yi)));
        // Rounding and truncation part on inputs such as 1.75, which gives 2 and 1.
        o.put(toFloats(xi)), o.put(asFloats(roundToInts(x))), o.put(asFloats(truncateToInts(x)));
        o.put(asFloats(V4i::loadLow64(a + h + 1)));
        // Float compares beyond the basic three, lane selections and lane-0 steps.
        o.put(cmpGt(x, y)), o.put(cmpNotLt(x, y)), o.put(cmpNotGt(x, y));
        o.put(evenLanes(x, y)), o.put(oddLanes(x, y));
        // All four lanes are written, so the upper lanes that a lane-0 step passes through are
        // visible too.
        o.put(addLane0(x, y)), o.put(mulLane0(x, y)), o.put(minLane0(x, y)), o.put(maxLane0(x, y));
        o.put(sqrtLane0(bitAnd(x, V4f::splatBits(0x7FFFFFFFu)))), o.put(V4f::loadLane0(b + h + 1));
        o.put(shuffle<3, 0, 2, 1>(x, y));
        double il[2];
        interleaveLo(dx, V2d::loadu(reinterpret_cast<const double*>(b + h))).storeu(il);
        std::memcpy(o.p, il, 16), o.p += 4;
        interleaveHi(dx, V2d::loadu(reinterpret_cast<const double*>(b + h))).storeu(il);
        std::memcpy(o.p, il, 16), o.p += 4;
        // Float64 selections and width conversions.
        const V2d dz = V2d::loadu(reinterpret_cast<const double*>(b + h));
        // Captures o by reference, so double results advance the same cursor as the float ones.
        const auto putD = [&](V2d v)
        {
            double t[2];
            v.storeu(t);
            std::memcpy(o.p, t, 16), o.p += 4;
        };
        putD(min(dx, dz)), putD(max(dx, dz)), putD(minLane0(dx, dz)), putD(maxLane0(dx, dz));
        putD(toDoubles(x)), putD(toDoubleLane0(x));
        o.put(toFloats(toDoubles(x))), o.put(toFloatLane0(toDoubles(x)));
        putD(bitOr(dx, dz)), putD(cmpLt(dx, dz)), putD(cmpEq(dx, dz)), putD(cmpNotGt(dx, dz));
        putD(sqrtLane0(dx)), o.put(asFloats(V4i::broadcast(moveMask(cmpLt(dx, dz)))));
        // The low half of each 64-bit lane comes first in memory, so the floats alternate between
        // patterns 0x89ABCDEF and 0x01234567.
        o.put(asFloats(V4i::splatBits64(0x0123456789ABCDEFull))), o.put(lowHalves(x, y)),
            o.put(highHalfDown(x));
        double lane[2] = {-1.0, -1.0};
        V2d::loadLane0(reinterpret_cast<const double*>(b + h)).storeLane0(lane);
        std::memcpy(o.p, lane, 16), o.p += 4;
        alignas(16) float single[4] = {-1, -1, -1, -1};
        x.storeLane0(single);
        o.put(V4f::load(single));
        // Integer lane moves, 16-bit packing and widening, float64 masks, int32 to float64.
        o.put(asFloats(permute<2, 0, 3, 3>(xi))), o.put(asFloats(packSaturate16(xi, yi)));
        o.put(asFloats(widenLow16(xi))), o.put(asFloats(widenHigh16(xi)));
        alignas(16) float low[4] = {-1, -1, -1, -1};
        yi.storeLow64(low);
        o.put(V4f::load(low));
        putD(bitAnd(dx, dz)), putD(bitAndNot(dx, dz)), putD(select(cmpLt(dx, dz), dx, dz));
        putD(toDoubles(xi));
        o.put(asFloats(roundToInts(dx)));
        o.put(asFloats(interleaveHi(xi, yi))), o.put(asFloats(multiplyAddPairs16(xi, yi)));
        o.put(asFloats(mulLow32(xi, yi)));
        // int16 lanes, the remaining compares and the float64 lane-0 steps.
        o.put(cmpNotLe(x, y)), o.put(asFloats(V4i::load(a + h))), o.put(asFloats(V4i::broadcast16(-12345)));
        o.put(asFloats(min16(xi, yi))), o.put(asFloats(max16(xi, yi)));
        o.put(asFloats(cmpGt16(xi, yi))), o.put(asFloats(cmpLt16(xi, yi)));
        // Gives 1 when x and y differ and 3 when their bits match. The comparison is on bits, so
        // NaN lanes still equal themselves.
        o.put(static_cast<float>(sameBits(xi, xi) + 2 * sameBits(xi, yi)));
        putD(cmpUnordered(dx, dz)), putD(cmpLe(dx, dz)), putD(cmpNotLe(dx, dz));
        putD(addLane0(dx, dz)), putD(replaceLane0(dx, dz)), putD(swapLanes(dx));
        putD(V2d::lane0Only(lane0(dz))), putD(cmpEq(V2d::zero(), dx));
        o.put(lanesOf(b[h + 2], a[h], b[h + 1], a[h + 3]));
        // 64-bit halves, the low int16 lanes, int32 lane 0.
        o.put(asFloats(interleaveLo64(xi, yi))), o.put(asFloats(interleaveHi64(xi, yi)));
        o.put(asFloats(permuteLow16<3, 0, 2, 1>(xi))), o.put(asFloats(V4i::lane0Only(lane0(yi))));
        o.put(asFloats(interleaveLo16(xi, yi))), o.put(asFloats(interleaveHi16(xi, yi)));
        // float32 and float64 lane 0 alone, the 64-bit lane-0 pattern, two float64 lanes.
        o.put(V4f::lane0Only(b[h + 1])), o.put(replaceLane0(x, y));
        // The value is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
        // undefined. With a[h] = 1.0 and b[h] = 2.0 the pattern is 0x3F80000040000000, so b[h]
        // comes out first in memory.
        o.put(asFloats(V4i::lane0Only64(static_cast<int64_t>(uint64_t{bitsOf(a[h])} << 32 | bitsOf(b[h])))));
        putD(mulLane0(dx, dz));
        o.put(asFloats(interleaveLo(V4i::lane0Only(roundLane0ToInt(toDoubles(x))),
                                    V4i::lane0Only(roundLane0ToInt(toDoubles(y))))));
        putD(lanesOf(lane0(dz), lane0(dx)));
        // float32 lane-0 estimate.
        o.put(rsqrtLane0(x));
        // Whole-register byte shift.
        o.put(asFloats(shiftRightBytes<8>(xi)));
        // One vector's lane moves, whole-register byte shifts, uint8 lanes.
        o.put(permute<3, 0, 2, 1>(x)), o.put(highHalves(x, y));
        // Six is not a multiple of four, so bytes must cross 32-bit lane borders, which a shift by
        // 8 does not exercise.
        o.put(asFloats(shiftRightBytes<6>(xi))), o.put(asFloats(shiftLeftBytes<6>(xi)));
        o.put(alignLanes<3>(x, y)), o.put(asFloats(alignBytes<6>(xi, yi))), o.put(asFloats(minU8(xi, yi))),
            o.put(asFloats(maxU8(xi, yi)));
        // Streaming integer store, the byte mask, the low 8 bytes as an integer.
        alignas(16) float streamed[4] = {-1, -1, -1, -1};
        // A streaming store needs its 16-byte-aligned target; the same thread can load the data
        // back without a fence.
        yi.stream(streamed);
        o.put(V4f::load(streamed));
        o.put(asFloats(V4i::broadcast(moveMaskBytes(xi)))), o.put(asFloats(V4i::splatBits64(low64(yi))));
        // float32 lane 0 to int32, float64 xor.
        o.put(asFloats(V4i::lane0Only(roundLane0ToInt(y))));
        putD(bitXor(dx, dz));
        putD(addInOrder(dx, dz)), putD(addInOrder(dz, dx));
        // Two NaNs of different payloads in each lane: the first operand's must win.
        double nans[2];
        // The first pattern is a signalling NaN and the second a quiet one. x86 arithmetic sets
        // the quiet bit, so the first comes out as 0x7FF8000000000ABC, while the second is
        // unchanged.
        const uint64_t nanBits[2] = {0x7FF0000000000ABCull, 0xFFF8000000000DEFull};
        std::memcpy(nans, nanBits, 16);
        // The NaNs are crossed between lanes, so each lane meets both orders: pa first must give
        // the ABC payload in lane 0 and DEF in lane 1, and pb first the reverse.
        const V2d pa = lanesOf(nans[0], nans[1]), pb = lanesOf(nans[1], nans[0]);
        putD(addInOrder(pa, pb)), putD(addInOrder(pb, pa));
        // Float pairs at 8-byte granularity.
        o.put(V4f::loadLow64(a + h + 1));
        alignas(16) float pairOut[4] = {-1, -1, -1, -1};
        y.storeLow64(pairOut);
        o.put(V4f::load(pairOut));
#if defined(__AVX__)
        // Both passes compute on all eight lanes, and w + h then picks the half that belongs to
        // the current pass.
        const V8f X = V8f::loadu(a), Y = V8f::loadu(b);
        alignas(32) float w[8];
        (X + Y).store(w), o.put(V4f::load(w + h));
        (X * Y).store(w), o.put(V4f::load(w + h));
        min(X, Y).store(w), o.put(V4f::load(w + h));
        addInOrder(X, Y).store(w), o.put(V4f::load(w + h));
        mulInOrder(Y, X).store(w), o.put(V4f::load(w + h));
        o.put(h == 0 ? lowHalf(X) : highHalf(X));
        // Only the top bit of each mask lane counts. Lanes 0 to 2 are selected; the masked load
        // zeroes the others, and the masked store leaves them at the -1 written beforehand.
        alignas(32) const int32_t firstThree[8] = {-1, -1, -1, 0, 0, 0, 0, 0};
        const V8i mask = V8i::load(firstThree);
        V8f::maskLoad(a, mask).store(w), o.put(V4f::load(w + h));
        V8f::broadcast(-1.0f).store(w), X.maskStore(w, mask), o.put(V4f::load(w + h));
        asFloats(V8i::broadcast(0x3F800000)).store(w), o.put(V4f::load(w + h));
        cmpLt(X, Y).store(w), o.put(V4f::load(w + h));
        cmpEq(X, Y).store(w), o.put(V4f::load(w + h));
        const V4d AD = V4d::loadu(reinterpret_cast<const double*>(a));
        const V4d BD = V4d::loadu(reinterpret_cast<const double*>(b));
        // wd has no 32-byte alignment, hence storeu; copying it into w lets w + h select doubles 0
        // and 1, or 2 and 3.
        double wd[4];
        toDoubles4(V4f::loadu(a)).storeu(wd), std::memcpy(w, wd, 32), o.put(V4f::load(w + h));
        min(AD, BD).storeu(wd), std::memcpy(w, wd, 32), o.put(V4f::load(w + h));
        max(AD, BD).storeu(wd), std::memcpy(w, wd, 32), o.put(V4f::load(w + h));
        // Four doubles narrow to one four-float vector, so both passes write the same values.
        o.put(toFloats(AD));
        V4d::splatBits(0x0123456789ABCDEFull).storeu(wd), std::memcpy(w, wd, 32), o.put(V4f::load(w + h));
        mulInOrder(BD, AD).storeu(wd), std::memcpy(w, wd, 32), o.put(V4f::load(w + h));
        mulInOrder(V4d::broadcast(nans[1]), V4d::broadcast(nans[0])).storeu(wd), std::memcpy(w, wd, 32),
            o.put(V4f::load(w + h));
        cmpLtQuiet(X, Y).store(w), o.put(V4f::load(w + h));
        cmpLeQuiet(X, Y).store(w), o.put(V4f::load(w + h));
        select(cmpLtQuiet(X, Y), Y, X).store(w), o.put(V4f::load(w + h));
        fromHalves(lowHalf(Y), lowHalf(X)).store(w), o.put(V4f::load(w + h));
        reverse(X).store(w), o.put(V4f::load(w + h));
        o.put(V4f::lane0Only(lane0(Y)));
        lanesOf(b[7], a[0], b[1], a[3], a[4], b[5], a[6], b[2]).store(w), o.put(V4f::load(w + h));
        V8f::loadBroadcast(b + h + 1).store(w), o.put(V4f::load(w + h));
        duplicateEven(X).store(w), o.put(V4f::load(w + h));
        duplicateOdd(X).store(w), o.put(V4f::load(w + h));
        permute<3, 0, 2, 1>(X).store(w), o.put(V4f::load(w + h));
        subtractEvenAddOdd(X, Y).store(w), o.put(V4f::load(w + h));
        // Clears the upper register halves after 256-bit work, so SSE code that runs next avoids
        // transition penalties.
        clearUpper();
#else
        // One zero vector for each of the 30 results of the AVX branch, so later results keep the
        // same offsets in every class. A put added above needs this count raised.
        for (int k = 0; k < 30; ++k)
            o.put(V4f::zero());
#endif
#if defined(__AVX__)
        // 8-lane moves within the 128-bit halves and across them.
        interleaveLo(X, Y).store(w), o.put(V4f::load(w + h));
        interleaveHi(X, Y).store(w), o.put(V4f::load(w + h));
        shuffle<3, 0, 2, 1>(X, Y).store(w), o.put(V4f::load(w + h));
        evenLanes(X, Y).store(w), o.put(V4f::load(w + h));
        oddLanes(X, Y).store(w), o.put(V4f::load(w + h));
        swapHalves(X).store(w), o.put(V4f::load(w + h));
        lowHalves(X, Y).store(w), o.put(V4f::load(w + h));
        highHalves(X, Y).store(w), o.put(V4f::load(w + h));
        V8f::broadcast4(b + 4).store(w), o.put(V4f::load(w + h));
        // 0xA5 has bits 0, 2, 5 and 7 set, so the two halves get opposite patterns and a mix-up
        // between them shows.
        blend<0xA5>(X, Y).store(w), o.put(V4f::load(w + h));
        // Row k, lane l: float (k + 3 l) mod 16 of a then b.
        const auto ab = [&](int i) { return i < 8 ? a[i] : b[i - 8]; };
        V8f rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = lanesOf(ab(k), ab((k + 3) % 16), ab((k + 6) % 16), ab((k + 9) % 16), ab((k + 12) % 16),
                              ab((k + 15) % 16), ab((k + 18) % 16), ab((k + 21) % 16));
        // Afterwards rows[l] holds lane l of each old row: rows[1] is a[3] to a[7] then b[0] to
        // b[2], and rows[6] is a[2] to a[7] then b[0] and b[1].
        transpose(rows);
        rows[1].store(w), o.put(V4f::load(w + h));
        rows[6].store(w), o.put(V4f::load(w + h));
        clearUpper();
#else
        // Matches the ten moves and two transposed rows of the AVX branch.
        for (int k = 0; k < 12; ++k)
            o.put(V4f::zero());
#endif
#if defined(__AVX__)
        // 8 x int32 loads, stores and the half-wise compare; float32 bit patterns and the NaN-lane test.
        const V8i XI = asInts(X), YI = asInts(Y);
        asFloats(V8i::loadu(b + 1)).store(w), o.put(V4f::load(w + h));
        // Nine floats leave room for eight lanes starting at wu + 1, which is deliberately 4 bytes
        // off the 32-byte boundary.
        alignas(32) float wu[9];
        XI.storeu(wu + 1), o.put(V4f::loadu(wu + 1 + h));
        YI.stream(w), o.put(V4f::load(w + h));
        asFloats(cmpEq(YI, V8i::zero())).store(w), o.put(V4f::load(w + h));
        asFloats(cmpEq(XI, YI)).store(w), o.put(V4f::load(w + h));
        const auto bitsAt = [&](int k) { return static_cast<int32_t>(bitsOf(a[k])); };
        const V8i reversed = V8i::fromLanes(bitsAt(7), bitsAt(6), bitsAt(5), bitsAt(4), bitsAt(3), bitsAt(2),
                                            bitsAt(1), bitsAt(0));
        reversed.store(w), o.put(V4f::load(w + h));
        o.put(asFloats(h == 0 ? lowHalf(YI) : highHalf(YI)));
        asFloats(fromHalves(highHalf(XI), lowHalf(YI))).store(w), o.put(V4f::load(w + h));
        V8f::splatBits(0x80000001u).store(w), o.put(V4f::load(w + h));
        cmpUnordered(X, Y).store(w), o.put(V4f::load(w + h));
        clearUpper();
#else
        // Stands in for the ten results of the AVX branch, which brings each pass to its full 768
        // floats.
        for (int k = 0; k < 10; ++k)
            o.put(V4f::zero());
#endif
    }
}
