// A class 0-1 object that calls a function only a class-5 object defines: the class check must reject it.
extern "C" int planted_avx_only(int x);

extern "C" int planted_low_caller(int x)
{
    return planted_avx_only(x) + 1;
}
