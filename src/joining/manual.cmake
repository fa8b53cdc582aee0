# Manual joining: the engine that joins one clipboard piece, and its window and command.
add_library(zorvik_manual STATIC ManualJoin.cpp ManualJoin.h)
target_include_directories(zorvik_manual PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_manual PUBLIC zorvik_common)

add_library(zorvik_manual_ui STATIC frmR.cpp frmR.h CreateP.cpp CreateP.h)
target_include_directories(zorvik_manual_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_manual_ui PUBLIC zorvik_manual zorvik_templates zorvik_frame Qt6::Widgets
  PRIVATE Qt6::Svg zorvik_ggmanual_resources)
