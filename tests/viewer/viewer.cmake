zorvik_add_test(test_notesarchive SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_notesarchive.cpp LIBS zorvik_viewer)
zorvik_add_test(test_form1 SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_form1.cpp
  LIBS zorvik_viewer_ui zorvik_testsupport)

# The archive tool and the viewer as built, with the manual appended.
zorvik_add_test(test_notestool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_notestool.cpp LIBS zorvik_viewer)
target_compile_definitions(test_notestool PRIVATE
  ZORVIK_NOTES_TOOL="$<TARGET_FILE:zorvik-notes>"
  ZORVIK_HELP_EXE="$<TARGET_FILE:ZorvikHelp>"
  ZORVIK_MANUAL_DIR="${PROJECT_SOURCE_DIR}/resources/manual")
add_dependencies(test_notestool zorvik-notes ZorvikHelp)
