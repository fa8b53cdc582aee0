add_library(zorvik_editor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Conversion.cpp ${CMAKE_CURRENT_LIST_DIR}/Conversion.h
  ${CMAKE_CURRENT_LIST_DIR}/Document.cpp ${CMAKE_CURRENT_LIST_DIR}/Document.h)
target_include_directories(zorvik_editor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_editor PUBLIC zorvik_common)
