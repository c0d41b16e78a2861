# End-to-end cases of the built module outside the test programs (CASE), each in its own scratch folder:
# the README's example render through kqhost, a render without a speaker arrangement, and `cmake --install` into
# an lxvst folder.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_test_support.cmake)

function(run out_var)
  run_expecting(0 out ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "example_render")
  run(out ${KQHOST} info ${MODULE})
  expect_match("${out}" "effect name: Kelm Quellarin\n")
  expect_match("${out}" "vendor string: Kelm\n")
  expect_match("${out}" "unique id: KQSR ")
  expect_match("${out}" "version: 162 ")
  expect_match("${out}" "  0: \"DryLevel\" value [0-9.]+ text \"0.00 dB\"")

  run(out ${KQHOST} render ${MODULE} --layout 1,2 --seconds 1 --out impulse.wav)
  expect_match("${out}" "rendered: 48000 samples, 2 channels, block 512, rate 48000, peak [0-9.]+ -> impulse.wav")
  expect_match("${out}" "cpu: [0-9.]+ ms for 1000.0 ms of audio \\([0-9.]+ % of real time on one core\\)")
  if(out MATCHES "NOT FINITE")
    message(FATAL_ERROR "${out}")
  endif()

  run(out ${KQSIGNAL} signal.wav 2 1.5)
  expect_match("${out}" "-> signal.wav")
  run(out ${KQHOST} render ${MODULE} --layout 2,2 --in signal.wav --seconds 1 --out wet.wav)
  expect_match("${out}" "rendered: 120000 samples, 2 channels")
  if(out MATCHES "NOT FINITE" OR out MATCHES "peak 0 ")
    message(FATAL_ERROR "${out}")
  endif()
  # A host that cuts its blocks at automation events.
  run(out ${KQHOST} render ${MODULE} --layout 2,2 --in signal.wav --seconds 1 --block 1024 --split 768,256
      --out split.wav)
  expect_match("${out}" "rendered: 120000 samples, 2 channels, block 1024 \\(split 768,256\\)")
  if(out MATCHES "NOT FINITE" OR out MATCHES "peak 0 ")
    message(FATAL_ERROR "${out}")
  endif()

elseif(CASE STREQUAL "unannounced")
  # A host that never announces a speaker arrangement: every declared pin is processed and written.
  run(out ${KQHOST} render ${MODULE} --no-arrangement --seconds 0.5 --out all.wav)
  expect_match("${out}" "outputs: every declared output written in every block\n")
  expect_match("${out}" "rendered: 24000 samples, 8 channels, block 512")
  if(out MATCHES "NOT FINITE")
    message(FATAL_ERROR "${out}")
  endif()
  run(out ${KQHOST} render ${MODULE} --no-arrangement --split random --seconds 0.5 --out split.wav)
  expect_match("${out}" "outputs: every declared output written in every block\n")

elseif(CASE STREQUAL "install")
  # Into a scratch prefix: the module lands in lib/lxvst, with the VST 2.4 entry point exported.
  run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --component plugin --prefix ${WORK_DIR}/prefix)
  set(installed ${WORK_DIR}/prefix/lib/lxvst/Quellarin.so)
  if(NOT EXISTS ${installed})
    message(FATAL_ERROR "not installed: ${installed}\n${out}")
  endif()
  run(symbols nm -D --defined-only ${installed})
  expect_match("${symbols}" " T VSTPluginMain\n")

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
