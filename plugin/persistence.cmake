# kq_persistence: the plug-in's state chunk, undo/redo/A-B history, preset files and tree, and the settings,
# translation and help files. Only our sources: it compiles against JUCE's headers and leaves JUCE itself to
# the binary that links it (the plug-in, the tests).
add_library(kq_persistence STATIC
  ${CMAKE_CURRENT_LIST_DIR}/preset_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preset_tree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/product_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_xml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_chunk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_history.cpp)
target_include_directories(kq_persistence PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kq_persistence PUBLIC kq_platform kq_juce_data_headers kelm_dsp)
target_compile_options(kq_persistence PRIVATE ${KQ_WARNINGS})

add_subdirectory(${CMAKE_SOURCE_DIR}/tests/plugin/persistence ${CMAKE_BINARY_DIR}/tests/plugin/persistence)
