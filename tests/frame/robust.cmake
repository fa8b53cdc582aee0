zorvik_add_test(test_frame_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_framefaults.cpp
  LIBS zorvik_settings zorvik_frame zorvik_testsupport)
