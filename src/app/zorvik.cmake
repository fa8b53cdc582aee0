add_executable(Zorvik WIN32 ${CMAKE_CURRENT_LIST_DIR}/ZorvikMain.cpp)
target_link_libraries(Zorvik PRIVATE zorvik_jobs_ui)
