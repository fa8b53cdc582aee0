# Pictures of the manual joining window.
add_library(zorvik_ggmanual_resources STATIC ${CMAKE_CURRENT_SOURCE_DIR}/ggmanual/ggmanual.qrc)
target_link_libraries(zorvik_ggmanual_resources PUBLIC Qt6::Core)
