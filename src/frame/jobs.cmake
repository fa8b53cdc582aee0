add_library(zorvik_jobs_ui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Jobs.cpp ${CMAKE_CURRENT_LIST_DIR}/Jobs.h)
target_include_directories(zorvik_jobs_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zorvik_jobs_ui PUBLIC zorvik_editor_ui zorvik_getmail_ui zorvik_manual_ui zorvik_gg_ui
  zorvik_chooser_ui zorvik_template_editor_ui)
