add_executable(bench_import ${CMAKE_CURRENT_LIST_DIR}/bench_import.cpp)
target_link_libraries(bench_import PRIVATE zorvik_mailbox zorvik_joining benchmark::benchmark)
