# zorvik-screens: the README's pictures of the real windows, taken headless from the
# program's own window classes on a copy of examples/. Not installed, not built by
# default: `make screenshots` builds and runs it.
add_executable(zorvik-screens EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/zorvik-screens.cpp)
target_link_libraries(zorvik-screens PRIVATE zorvik_jobs_ui zorvik_viewer_ui zorvik_frame_ui)
add_custom_target(screenshots
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:zorvik-screens> ${PROJECT_SOURCE_DIR}/examples ${PROJECT_SOURCE_DIR}/docs/screenshots
          $<TARGET_FILE:ZorvikHelp>
  DEPENDS zorvik-screens ZorvikHelp
  COMMENT "Taking the screenshots of docs/screenshots"
  VERBATIM)
