add_library(zorvik_info STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProgramInfo.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramInfo.h)
target_include_directories(zorvik_info PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_info PUBLIC zorvik_frame)
