# The file chooser window and the main window's use of it.
add_library(zorvik_chooser_ui STATIC frmFile.cpp frmFile.h)
target_include_directories(zorvik_chooser_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_chooser_ui PUBLIC zorvik_common zorvik_frame Qt6::Widgets)
