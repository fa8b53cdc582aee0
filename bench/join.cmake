add_executable(bench_join ${CMAKE_CURRENT_LIST_DIR}/bench_join.cpp)
target_link_libraries(bench_join PRIVATE zorvik_joining benchmark::benchmark)
