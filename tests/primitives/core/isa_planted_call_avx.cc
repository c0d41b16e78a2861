// The class-5 side of the planted call (isa_planted_call.cc).
extern "C" int planted_avx_only(int x)
{
    return 2 * x;
}
