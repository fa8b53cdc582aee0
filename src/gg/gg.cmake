# GG conversion: the engine, and its window and the two commands.
add_library(zorvik_gg STATIC GGConversion.cpp GGConversion.h)
target_include_directories(zorvik_gg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_gg PUBLIC zorvik_common)

add_library(zorvik_gg_ui STATIC frmGG.cpp frmGG.h CreateG.cpp CreateG.h)
target_include_directories(zorvik_gg_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zorvik_gg_ui PUBLIC zorvik_gg zorvik_templates zorvik_frame_ui zorvik_chooser_ui Qt6::Widgets)
