zorvik_add_fuzzer(fuzz_notesarchive SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_notesarchive.cpp LIBS zorvik_viewer)
