# ZorvikHelp, the notes viewer. After every link the user manual in
# resources/manual is appended to the fresh executable, so the program that is run
# or installed carries its notes. A changed note relinks the viewer.
add_executable(ZorvikHelp WIN32 ${CMAKE_CURRENT_LIST_DIR}/HelpMain.cpp)
target_link_libraries(ZorvikHelp PRIVATE zorvik_viewer_ui zorvik_frame_ui)

file(GLOB zorvik_manual_notes CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/manual/*.txt)
set_property(TARGET ZorvikHelp APPEND PROPERTY LINK_DEPENDS ${zorvik_manual_notes})
add_dependencies(ZorvikHelp zorvik-notes)
add_custom_command(TARGET ZorvikHelp POST_BUILD
  COMMAND $<TARGET_FILE:zorvik-notes> pack $<TARGET_FILE:ZorvikHelp> ${PROJECT_SOURCE_DIR}/resources/manual
  COMMENT "Appending the user manual to ZorvikHelp"
  VERBATIM)
