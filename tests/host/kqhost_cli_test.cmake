# Runs one end-to-end case of the kqhost command line (CASE), in its own scratch folder.
include(${CMAKE_CURRENT_LIST_DIR}/../cli_test_support.cmake)

function(kqhost expect_status out_var)
  run_expecting(${expect_status} out ${KQHOST} ${ARGN})
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "info_test_processor")
  kqhost(0 out info ${TEST_PROCESSOR} --layout 1,2 --param Gain=0.25)
  expect_match("${out}" "layout: offered 1,2 accepted yes, reported 1,2 \\(types 0,1\\), applied yes")
  expect_match("${out}" "effect name: KQ Test Processor\n")
  expect_match("${out}" "unique id: KqTp \\(4b715470\\)\n")
  expect_match("${out}" "category: 1 \\(effect\\)\n")
  expect_match("${out}" "  0: \"Gain\" value 0.250000 text \"0.2500000\"")

elseif(CASE STREQUAL "render_state_round_trip")
  # Render with settings and save the chunk; render again from the chunk alone: identical files.
  kqhost(0 out render ${TEST_PROCESSOR} --layout 6,6 --param Gain=0.25 --param Invert=1 --seconds 0.5
         --block 100 --out first.wav --save-state state.bin)
  expect_match("${out}" "rendered: 24000 samples, 6 channels, block 100, rate 48000, peak 1.5 ")
  expect_match("${out}" "state: 20 bytes \\(plug-in chunk\\)")
  kqhost(0 out render ${TEST_PROCESSOR} --layout 6,6 --state state.bin --seconds 0.5 --block 100 --out second.wav)
  file(SHA256 ${WORK_DIR}/first.wav first)
  file(SHA256 ${WORK_DIR}/second.wav second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "renders before and after the state round trip differ")
  endif()
  kqhost(0 out save-state ${TEST_PROCESSOR} --state state.bin --out again.bin)
  file(SHA256 ${WORK_DIR}/state.bin a)
  file(SHA256 ${WORK_DIR}/again.bin b)
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "a loaded and saved-again chunk differs")
  endif()

elseif(CASE STREQUAL "render_split")
  # The test processor keeps nothing from block to block, so blocks of any lengths give the same file as
  # constant ones: every sample reaches the plug-in once, in order, and lands where it belongs.
  run_expecting(0 out ${KQSIGNAL} signal.wav 2 1.5)
  kqhost(0 out render ${TEST_PROCESSOR} --layout 2,2 --in signal.wav --seconds 0.1 --param Gain=0.25
         --out constant.wav)
  kqhost(0 out render ${TEST_PROCESSOR} --layout 2,2 --in signal.wav --seconds 0.1 --param Gain=0.25
         --block 1024 --split 768,256,1024 --out cycled.wav)
  expect_match("${out}" "rendered: 76800 samples, 2 channels, block 1024 \\(split 768,256,1024\\), rate 48000")
  kqhost(0 out render ${TEST_PROCESSOR} --layout 2,2 --in signal.wav --seconds 0.1 --param Gain=0.25
         --block 4096 --split random --out random.wav)
  expect_match("${out}" "block 4096 \\(split random 1..4096\\)")
  file(SHA256 ${WORK_DIR}/constant.wav constant)
  foreach(split cycled random)
    file(SHA256 ${WORK_DIR}/${split}.wav hash)
    if(NOT hash STREQUAL constant)
      message(FATAL_ERROR "the ${split} render differs from the constant-block one")
    endif()
  endforeach()

elseif(CASE STREQUAL "layout_refused")
  kqhost(1 out render ${TEST_PROCESSOR} --layout 3,5 --out never.wav)
  expect_match("${out}" "accepted no")
  expect_match("${out}" "does not take that layout")
  if(EXISTS ${WORK_DIR}/never.wav)
    message(FATAL_ERROR "a refused layout still wrote output")
  endif()

elseif(CASE STREQUAL "unannounced_outputs")
  # JUCE's wrapper as it comes declares 8 pins but writes only the outputs of its stereo default layout:
  # rendering without a speaker arrangement shows which outputs were left unwritten.
  kqhost(0 out render ${TEST_PROCESSOR} --no-arrangement --seconds 0.1 --block 480 --out pins.wav)
  expect_match("${out}" "outputs: left unwritten: 3 \\(10 of 10 blocks\\), 4 \\(10 of 10 blocks\\), 5 [^\n]*, 8 \\(10 of 10 blocks\\)\n")
  expect_match("${out}" "rendered: 4800 samples, 8 channels, block 480")

elseif(CASE STREQUAL "usage_error")
  kqhost(2 out render ${TEST_PROCESSOR} --block 0 --out x.wav)
  expect_match("${out}" "--block must be within")
  kqhost(2 out render ${TEST_PROCESSOR} --split 256,0 --out x.wav)
  expect_match("${out}" "--split wants block lengths")
  kqhost(2 out render ${TEST_PROCESSOR} --split 300 --block 256 --out x.wav)
  expect_match("${out}" "--split lengths must be at most the --block size 256: 300")
  kqhost(2 out render ${TEST_PROCESSOR} --no-arrangement --layout 2,2 --out x.wav)
  expect_match("${out}" "--no-arrangement renders only, without --layout")
  kqhost(2 out bogus ${TEST_PROCESSOR})
  expect_match("${out}" "usage:")
  kqhost(1 out info ${WORK_DIR}/no-such-module.so)
  expect_match("${out}" "no such module")

elseif(CASE STREQUAL "render_third_party")
  # Both reverbs render an input file (not an impulse) with their state from the command line.
  kqhost(0 out render ${TEST_PROCESSOR} --layout 2,2 --seconds 0.25 --out input.wav)
  kqhost(0 out render ${DRAGONFLY} --in input.wav --seconds 1 --block 333 --param Decay=0.5 --out dragonfly.wav)
  expect_match("${out}" "rendered: 60000 samples, 2 channels, block 333, rate 48000, peak [0-9]")
  kqhost(0 out render ${IEM_FDN} --layout 2,2 --in input.wav --seconds 1 --out fdn.wav --save-state fdn.bin)
  expect_match("${out}" "rendered: 60000 samples, 2 channels")
  expect_match("${out}" "state: [0-9]+ bytes \\(plug-in chunk\\)")
  if(out MATCHES "NOT FINITE" OR out MATCHES "peak 0 ")
    message(FATAL_ERROR "silent or non-finite render:\n${out}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
