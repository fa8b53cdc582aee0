zorvik_add_test(test_gg_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ggfaults.cpp LIBS zorvik_gg_ui zorvik_testsupport)
