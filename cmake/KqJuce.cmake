# How the project builds on JUCE (the calls are in platform/CMakeLists.txt).

# JUCE settings every JUCE target of the project shares: no web browser, curl, FLAC or Ogg Vorbis; no
# splash screen or usage reporting. (Debian's JUCE already links the system libpng, libjpeg and zlib.)
function(kq_juce_defaults target scope)
  target_compile_definitions(${target} ${scope}
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)
endfunction()

# JUCE's headers and module definitions without JUCE's sources, for libraries of ours (the editor, the plug-in
# code) that a final binary links together with the JUCE modules. JUCE is then compiled once, in that binary, and
# our libraries see the same definitions. The usage requirements are gathered from the module targets and the
# targets they depend on; linking them directly would compile JUCE into every library that links them.
function(kq_juce_headers_target out_target)
  add_library(${out_target} INTERFACE)
  set(queue ${ARGN})
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(real ${item} ALIASED_TARGET)
    if(real)
      list(APPEND queue ${real})
      continue()
    endif()
    foreach(prop INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
      get_target_property(value ${item} ${prop})
      if(value)
        set_property(TARGET ${out_target} APPEND PROPERTY ${prop} "${value}")
      endif()
    endforeach()
    get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
    if(libs)
      foreach(lib IN LISTS libs)
        if(TARGET ${lib})
          list(APPEND queue ${lib})
        endif()
      endforeach()
    endif()
  endwhile()
  kq_juce_defaults(${out_target} INTERFACE)
endfunction()

# JUCE's module sources, compiled once per configuration into static libraries that every JUCE target of the
# project links (each plug-in, program and library compiling its own copy made JUCE most of the build). One
# setting divides them: the headless host's audio-processor module hosts VST 2.4 modules, a plug-in's does not
# (a product carries no plug-in host). Hence three libraries:
#   kq_juce                    core, events, data structures, graphics, GUI and audio basics
#   kq_juce_plugin_processors  kq_juce + the audio-processor module, for the plug-ins and their in-process tests
#   kq_juce_host_processors    kq_juce + the audio-processor module with the VST 2.4 host, and audio formats
# The module sources read no plug-in identity (name, codes, version) that matters on this platform, so both
# plug-ins share one copy; their wrappers and the client utilities, which do, stay in each plug-in's targets.
# Symbols are hidden, as in JUCE's plug-in targets: a module exports its entry point only, so two plug-ins in
# one host never bind to each other's copy.
function(kq_juce_library target)
  add_library(${target} STATIC ${ARGN})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  kq_juce_defaults(${target} PUBLIC)
  # The sanitizer pass checks our code: JUCE is left uninstrumented there (ASan and UBSan accept that), which
  # saves the costliest compiles of the pass. ThreadSanitizer needs every access instrumented, so its pass
  # keeps the flags.
  # Uninstrumented, the framework is only the ground the checked code stands on there, so it compiles
  # unoptimised too: a third less compile time, for a few seconds more in the editor's and host's tests.
  if(KQ_SANITIZE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${KQ_SANITIZE_COMPILE_OPTIONS})
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options} -O0)
  endif()
endfunction()

# Our sources that include JUCE's GUI and audio-processor headers spend most of their compile time parsing them:
# targets with several such sources parse them once, into a precompiled header. JUCE's own module sources set
# up their definitions before including them and compile without it.
# A target compiled with the same options and definitions as one that has its header (the test programs among
# themselves) passes REUSE_FROM and that target: one header fewer per configuration. Not across a plug-in's
# identity definitions, which JUCE's headers test (the compiler would refuse the header and parse anew).
function(kq_juce_precompiled_headers target)
  cmake_parse_arguments(arg "" "REUSE_FROM" "" ${ARGN})
  if(arg_REUSE_FROM)
    # The other target's header includes what kq_test_program gave this one.
    set_property(TARGET ${target} PROPERTY PRECOMPILE_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${arg_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE <juce_gui_basics/juce_gui_basics.h>
                                                <juce_audio_processors/juce_audio_processors.h>)
  endif()
  file(GLOB juce_module_sources ${JUCE_MODULES_DIR}/*/*.cpp)
  set_source_files_properties(${juce_module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
