zorvik_add_test(test_join_tool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_join.cpp LIBS zorvik_common)
target_compile_definitions(test_join_tool PRIVATE ZORVIK_JOIN_EXE="$<TARGET_FILE:zorvik-join>")
add_dependencies(test_join_tool zorvik-join)
