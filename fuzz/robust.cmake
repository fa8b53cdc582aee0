# The readers of the frame and of the joining, manual and GG subsystems.
zorvik_add_fuzzer(fuzz_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_settings.cpp LIBS zorvik_settings)
zorvik_add_fuzzer(fuzz_mailheader SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_mailheader.cpp LIBS zorvik_joining)
zorvik_add_fuzzer(fuzz_stagea SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stagea.cpp LIBS zorvik_joining)
zorvik_add_fuzzer(fuzz_stageb SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_stageb.cpp LIBS zorvik_joining)
zorvik_add_fuzzer(fuzz_manualjoin SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_manualjoin.cpp LIBS zorvik_manual)
zorvik_add_fuzzer(fuzz_gg SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_gg.cpp LIBS zorvik_gg)

# `fuzzers` builds every fuzz target and only what they link, so the fuzz build skips
# the windows and programs. Collected once the whole folder has been read.
add_custom_target(fuzzers)
function(zorvik_collect_fuzzers)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    if(target MATCHES "^fuzz_")
      add_dependencies(fuzzers ${target})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL zorvik_collect_fuzzers)
