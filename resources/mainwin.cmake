# The pictures of the main window and the font dialog. The windows call
# Q_INIT_RESOURCE(main) so that the static library's pictures are linked in.
add_library(zorvik_main_resources STATIC ${CMAKE_CURRENT_LIST_DIR}/main.qrc)
set_target_properties(zorvik_main_resources PROPERTIES AUTORCC ON)
target_link_libraries(zorvik_main_resources PUBLIC Qt6::Core)
