// A baseline object that carries one AVX instruction: the class check must reject it.
extern "C" void planted_avx_instruction()
{
    asm volatile("vxorps %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}
