zorvik_add_fuzzer(fuzz_conversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_conversion.cpp LIBS zorvik_editor)
zorvik_add_fuzzer(fuzz_document SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_document.cpp LIBS zorvik_editor)
