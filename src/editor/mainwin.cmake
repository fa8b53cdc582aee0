add_library(zorvik_editor_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/frmMain.cpp ${CMAKE_CURRENT_LIST_DIR}/frmMain.h
  ${CMAKE_CURRENT_LIST_DIR}/frmFont.cpp ${CMAKE_CURRENT_LIST_DIR}/frmFont.h)
target_include_directories(zorvik_editor_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_editor_ui PUBLIC
  zorvik_editor zorvik_startup zorvik_settings zorvik_templates zorvik_info zorvik_frame_ui
  zorvik_main_resources Qt6::Widgets)
