add_executable(zorvik-join ${CMAKE_CURRENT_LIST_DIR}/zorvik-join.cpp)
target_link_libraries(zorvik-join PRIVATE zorvik_joining zorvik_startup Qt6::Core)
