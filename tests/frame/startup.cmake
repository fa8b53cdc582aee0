zorvik_add_test(test_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp LIBS zorvik_startup zorvik_testsupport)
