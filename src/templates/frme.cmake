add_library(zorvik_template_editor_ui STATIC
  frmE.cpp frmE.h)
target_include_directories(zorvik_template_editor_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_template_editor_ui PUBLIC zorvik_templates zorvik_frame_ui Qt6::Widgets)
