# The processor classes the primitives are compiled for: a tag per class group and its instruction-set flags.
# Classes 0-1 are the x86-64 baseline (sse2), 2-3 SSSE3 (class 3 alone adds MOVBE), 4 SSE4.1, 5 AVX.
# Never -march=native, -mfma, -mavx2 or -ffast-math: they would change the bits the kernels fix.
set(VP_CLASS_TAGS sse2 ssse3 movbe sse41 avx)
set(VP_FLAGS_sse2 "")
set(VP_FLAGS_ssse3 -mssse3)
set(VP_FLAGS_movbe -mssse3 -mmovbe)
set(VP_FLAGS_sse41 -msse4.1)
set(VP_FLAGS_avx -mavx)

# An OBJECT library of one class: only that class's flags, and its inline code in namespace vpk::<tag>
# (VP_CLASS_NS), so copies built for different classes never merge at link time.
function(kq_class_object_library name tag)
  add_library(${name} OBJECT ${ARGN})
  target_compile_options(${name} PRIVATE ${VP_FLAGS_${tag}})
  target_compile_definitions(${name} PRIVATE VP_CLASS_NS=${tag})
endfunction()
