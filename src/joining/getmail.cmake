add_library(zorvik_getmail_ui STATIC
  frmGetMail.cpp frmGetMail.h
  PictureButton.cpp PictureButton.h
  LetterLabel.cpp LetterLabel.h)
target_include_directories(zorvik_getmail_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_getmail_ui PUBLIC zorvik_joining zorvik_templates zorvik_frame zorvik_info zorvik_getmail_pictures
  Qt6::Widgets Qt6::Svg)
