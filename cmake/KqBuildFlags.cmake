# Compile and link settings of the whole project.

# Fused multiply-add would change bits that the numerics fix; it stays off everywhere.
add_compile_options(-ffp-contract=off -fno-strict-aliasing)
set(KQ_SANITIZE_COMPILE_OPTIONS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
if(KQ_SANITIZE)
  add_compile_options(${KQ_SANITIZE_COMPILE_OPTIONS} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # (JUCE's module libraries drop the compile options again: kq_juce_library in KqJuce.cmake.)
endif()
if(KQ_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The libraries of ours that join the plug-in module compile with hidden symbols, inline functions included:
# the module exports its VST entry points only (the framework's wrapper marks them), so a host that loads two
# plug-ins, or two copies of this one, never binds one module's calls to the other's code.
function(kq_hide_symbols)
  set_target_properties(${ARGN} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                           VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Warnings for our own code only (JUCE targets get their own flags).
set(KQ_WARNINGS -Wall -Wextra)

# A test program's own code needs to be right, not fast: the code under test keeps the build's optimisation,
# while the optimised build compiles the tests' sources at -O1 (about a third less compile time than -O3; the
# warnings that need the optimiser's analysis still come from there) and the sanitizer build at -O0 (half the
# compile time of instrumented -O1, for a few percent more run time; the sanitizers check unoptimised code as
# closely). A library of the models and references that most of a program's run time goes through passes
# OPTIMISED and keeps the build's -O1 under the sanitizers (the primitives' suites ran twice as long with
# their references at -O0; with them optimised, the test bodies at -O0 add about a third to the run time and
# save more than half of the compile time).
#
# Every test file spends about two seconds on the same headers (GoogleTest and the standard library's
# containers) before its own code: a test program parses them once, into a precompiled header (programs on
# JUCE add JUCE's headers to it, kq_juce_precompiled_headers).
function(kq_test_program target)
  cmake_parse_arguments(arg "OPTIMISED" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${KQ_WARNINGS} $<$<CONFIG:Release>:-O1>)
  if(KQ_SANITIZE AND NOT arg_OPTIMISED)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstring> <functional>
                                              <memory> <string> <vector>)
endfunction()
