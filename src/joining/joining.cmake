add_library(zorvik_joining STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Joining.h
  ${CMAKE_CURRENT_LIST_DIR}/FileList.cpp ${CMAKE_CURRENT_LIST_DIR}/FileList.h
  ${CMAKE_CURRENT_LIST_DIR}/MailDate.cpp ${CMAKE_CURRENT_LIST_DIR}/MailDate.h
  ${CMAKE_CURRENT_LIST_DIR}/MailHeader.cpp ${CMAKE_CURRENT_LIST_DIR}/MailHeader.h
  ${CMAKE_CURRENT_LIST_DIR}/StageA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StageB.cpp)
target_include_directories(zorvik_joining PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_joining PUBLIC zorvik_templates zorvik_frame zorvik_common)
