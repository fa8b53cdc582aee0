zorvik_add_test(test_mainwin SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_mainwin.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowFixture.h
  LIBS zorvik_editor_ui zorvik_testsupport)
zorvik_add_test(test_fontdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_fontdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/MainWindowFixture.h
  LIBS zorvik_editor_ui zorvik_testsupport)
