# Installation: the two programs together in one program directory, a launcher that
# gives every user a program directory of their own (so templates and settings stay
# editable), the command-line joiner, default templates, desktop integration and a
# Debian package.
include(GNUInstallDirs)
set(ZORVIK_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zorvik)
set(ZORVIK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/zorvik)
set(ZORVIK_INSTALL_FULL_LIBDIR ${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_LIBDIR})
set(ZORVIK_INSTALL_FULL_DATADIR ${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_DATADIR})

foreach(program Zorvik ZorvikHelp)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${ZORVIK_INSTALL_LIBDIR})
  endif()
endforeach()
if(TARGET zorvik-join)
  install(TARGETS zorvik-join RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET zorvik-notes)
  install(TARGETS zorvik-notes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/zorvik.in ${PROJECT_BINARY_DIR}/packaging/zorvik @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/zorvik DESTINATION ${CMAKE_INSTALL_BINDIR})

file(GLOB default_templates ${PROJECT_SOURCE_DIR}/examples/*.zvt)
install(FILES ${default_templates} DESTINATION ${ZORVIK_INSTALL_DATADIR}/templates)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Zorvik developers <zorvik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Publish the conversations of a chat room as web pages")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-qpa-plugins")
# The help program carries its manual after the executable image: never strip it.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
