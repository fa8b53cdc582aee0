zorvik_add_test(test_manual_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_manualfaults.cpp
  LIBS zorvik_manual_ui zorvik_testsupport)
