add_library(zorvik_settings STATIC
  Settings.cpp Settings.h)
target_include_directories(zorvik_settings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_settings PUBLIC zorvik_common)
