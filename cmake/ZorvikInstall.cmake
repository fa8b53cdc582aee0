# Installation: the two programs together in one program directory, a launcher that
# gives every user a program directory of their own (so templates and settings stay
# editable), the command-line joiner, default templates, desktop integration and a
# Debian package.
include(GNUInstallDirs)
set(ZORVIK_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zorvik)
set(ZORVIK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zorvik)
# Named after the package, as Debian keeps documentation.
set(ZORVIK_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/zorvik)

foreach(program Zorvik ZorvikHelp)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${ZORVIK_INSTALL_LIBDIR})
  endif()
endforeach()
# The joiner itself lives with the programs; the command in bin hands it the
# user's templates (or the default ones) unless --files is given.
if(TARGET zorvik-join)
  install(TARGETS zorvik-join RUNTIME DESTINATION ${ZORVIK_INSTALL_LIBDIR})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/zorvik-join.in ${PROJECT_BINARY_DIR}/packaging/zorvik-join @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/zorvik-join DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET zorvik-notes)
  install(TARGETS zorvik-notes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The installed programs carry no debug information (the build tree keeps it). The
# help program is stripped too and then given its manual again, which stripping
# cuts off the end of the file.
if(CMAKE_STRIP AND NOT WIN32 AND TARGET Zorvik AND TARGET ZorvikHelp AND TARGET zorvik-join AND TARGET zorvik-notes)
  install(CODE "
    set(zorvik_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_LIBDIR}\")
    set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    foreach(program \${zorvik_dir}/Zorvik \${zorvik_dir}/ZorvikHelp \${zorvik_dir}/zorvik-join \${bin_dir}/zorvik-notes)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${program}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"could not strip \${program}\")
      endif()
    endforeach()
    execute_process(COMMAND \"$<TARGET_FILE:zorvik-notes>\" pack \"\${zorvik_dir}/ZorvikHelp\"
                            \"${PROJECT_SOURCE_DIR}/resources/manual\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"could not append the manual to \${zorvik_dir}/ZorvikHelp\")
    endif()
  ")
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/zorvik.in ${PROJECT_BINARY_DIR}/packaging/zorvik @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/zorvik DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB default_templates ${PROJECT_SOURCE_DIR}/examples/*.zvt)
install(FILES ${default_templates} DESTINATION ${ZORVIK_INSTALL_DATADIR}/templates)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${ZORVIK_INSTALL_DOCDIR}/examples)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${ZORVIK_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Zorvik developers <zorvik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Publish the conversations of a chat room as web pages")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds every library the programs link, libqt6svg6 among them, which
# also brings the SVG icon engine and image plugins that Qt loads for the pictures.
# Native windows under a Wayland session; without it Qt uses XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# CPack must not strip: the install step strips the programs itself and gives the
# help program its manual again.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
