# The readers of the frame and of the joining, manual and GG subsystems.
zorvik_add_fuzzer(fuzz_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings.cpp LIBS zorvik_settings)
zorvik_add_fuzzer(fuzz_mailheader SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mailheader.cpp LIBS zorvik_joining)
zorvik_add_fuzzer(fuzz_stagea SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stagea.cpp LIBS zorvik_joining)
zorvik_add_fuzzer(fuzz_stageb SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stageb.cpp LIBS zorvik_joining)
zorvik_add_fuzzer(fuzz_manualjoin SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_manualjoin.cpp LIBS zorvik_manual)
zorvik_add_fuzzer(fuzz_gg SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gg.cpp LIBS zorvik_gg)
