add_library(zorvik_startup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp ${CMAKE_CURRENT_LIST_DIR}/Startup.h)
target_include_directories(zorvik_startup PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_startup PUBLIC zorvik_common)
