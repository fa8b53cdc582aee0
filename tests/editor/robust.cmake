zorvik_add_test(test_document_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_documentfaults.cpp LIBS zorvik_editor)
