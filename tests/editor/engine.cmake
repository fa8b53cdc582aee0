zorvik_add_test(test_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_conversion.cpp LIBS zorvik_editor)
zorvik_add_test(test_document SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_document.cpp LIBS zorvik_editor)
