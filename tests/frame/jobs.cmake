zorvik_add_test(test_jobs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_jobs.cpp LIBS zorvik_jobs_ui zorvik_testsupport)
target_compile_definitions(test_jobs PRIVATE ZORVIK_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
