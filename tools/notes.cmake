# zorvik-notes: appends a set of notes to a viewer executable and lists the notes
# a file carries.
add_executable(zorvik-notes ${CMAKE_CURRENT_LIST_DIR}/zorvik-notes.cpp)
target_link_libraries(zorvik-notes PRIVATE zorvik_viewer)
