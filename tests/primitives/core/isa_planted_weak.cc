// A class object that defines an inline function outside its class namespace: the linker could hand this
// copy to another class's callers, so the class check must reject it.
inline int planted_weak_helper(int x)
{
    return x * 3 + 1;
}

extern "C" int planted_weak_user(int x)
{
    int (*volatile keep)(int) = planted_weak_helper; // forces an out-of-line (weak) copy
    return keep(x);
}
