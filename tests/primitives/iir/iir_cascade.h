// Cascade-kind IIR states for the tests. The library creates only order-N states, so a test lays a cascade
// state out itself: the header, then taps, delay line, splats, section tables, section records and two
// work buffers, each on a 16-byte boundary. The state does not own its block (free never releases it).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iir/iir_state.h"

namespace vptest
{
class CascadeState
{
  public:
    // kind: VP_CTX_IIR_BIQUAD_F32, VP_CTX_IIR_BIQUAD_ALT_F32 or VP_CTX_IIR_BIQUAD_F64.
    CascadeState(int32_t kind, int32_t sections)
    {
        const bool f64 = kind == VP_CTX_IIR_BIQUAD_F64;
        const bool df1 = kind == VP_CTX_IIR_BIQUAD_ALT_F32;
        const size_t e = f64 ? 8 : 4, lanes = f64 ? 2 : 4, s = static_cast<size_t>(sections);
        const size_t sizes[] = {e * 5 * s,    e * (df1 ? 4 : 2) * s, e * 3 * lanes * s,
                                e * 20 * s,   e * (f64 ? 6 : 8) * s, e * 1024,
                                e * 1024 + 32};
        size_t bytes = 96;
        for (size_t b : sizes)
            bytes += round16(b);
        block_ = static_cast<unsigned char*>(std::aligned_alloc(32, (bytes + 31) & ~size_t(31)));
        std::memset(block_, 0, bytes);
        state_ = reinterpret_cast<VpIirState*>(block_);
        unsigned char* p = block_ + 96;
        void* VpIirState::*fields[] = {&VpIirState::taps,
                                       &VpIirState::delay_line,
                                       &VpIirState::numerator_splats,
                                       &VpIirState::recursion_table,
                                       &VpIirState::section_coeffs,
                                       &VpIirState::work,
                                       &VpIirState::work2};
        for (size_t i = 0; i < 7; ++i)
        {
            state_->*fields[i] = p;
            p += round16(sizes[i]);
        }
        state_->kind = kind;
        state_->section_count = sections;
        state_->order = (df1 ? 4 : 2) * sections;
        state_->owns_memory = 0;
    }
    ~CascadeState() { std::free(block_); }
    CascadeState(const CascadeState&) = delete;
    CascadeState& operator=(const CascadeState&) = delete;

    VpIirState* get() const { return state_; }
    template <typename T> T* area(void* VpIirState::*field) const { return static_cast<T*>(state_->*field); }
    // The bytes from the taps to the end of the section records: everything a loader may write.
    size_t loadedBytes() const
    {
        return static_cast<size_t>(static_cast<unsigned char*>(state_->work) -
                                   static_cast<unsigned char*>(state_->taps));
    }

  private:
    static size_t round16(size_t b) { return (b + 15) & ~size_t(15); }
    unsigned char* block_ = nullptr;
    VpIirState* state_ = nullptr;
};
} // namespace vptest
