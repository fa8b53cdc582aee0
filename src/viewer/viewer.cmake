# The notes viewer: the archive reader (engine) and its window.
add_library(zorvik_viewer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NotesArchive.cpp ${CMAKE_CURRENT_LIST_DIR}/NotesArchive.h)
target_include_directories(zorvik_viewer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_viewer PUBLIC zorvik_common)

add_library(zorvik_viewer_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Form1.cpp ${CMAKE_CURRENT_LIST_DIR}/Form1.h)
target_include_directories(zorvik_viewer_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_viewer_ui PUBLIC zorvik_viewer Qt6::Widgets)
