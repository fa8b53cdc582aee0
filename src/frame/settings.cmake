add_library(zorvik_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp ${CMAKE_CURRENT_LIST_DIR}/Settings.h)
target_include_directories(zorvik_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_settings PUBLIC zorvik_common)
