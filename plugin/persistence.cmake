# kq_persistence: the plug-in's state chunk, undo/redo/A-B history, preset files and tree, and the settings,
# translation and help files. Only our sources: it compiles against JUCE's headers and leaves JUCE itself to
# the target that links it. An object library, so its objects join the plug-in's shared code, where JUCE is
# (a static library would have to come after that code on the link line).
add_library(kq_persistence OBJECT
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
kq_hide_symbols(kq_persistence)
