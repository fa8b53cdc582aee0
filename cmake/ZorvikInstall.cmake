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
# zorvik-notes is a build tool (it gives ZorvikHelp its manual) and is not installed.

# The installed programs carry no debug information (the build tree keeps it). The
# help program is stripped too and then given its manual again, which stripping
# cuts off the end of the file.
if(CMAKE_STRIP AND NOT WIN32 AND TARGET Zorvik AND TARGET ZorvikHelp AND TARGET zorvik-join AND TARGET zorvik-notes)
  install(CODE "
    set(zorvik_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZORVIK_INSTALL_LIBDIR}\")
    foreach(program \${zorvik_dir}/Zorvik \${zorvik_dir}/ZorvikHelp \${zorvik_dir}/zorvik-join)
      # As dh_strip does.
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note --strip-unneeded
                              \"\${program}\" RESULT_VARIABLE failed)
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
# The licence is in the machine-readable copyright file, as Debian keeps it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${ZORVIK_INSTALL_DOCDIR})

# Made at build time with Debian's tools, when they are there (`make check-install`
# installs them): the PNG icons from our own SVG, the man pages from the programs'
# --help, and the compressed changelog.
set(zorvik_generated)
find_program(ZORVIK_RSVG_CONVERT rsvg-convert)
find_program(ZORVIK_HELP2MAN help2man)
find_program(ZORVIK_GZIP gzip)
if(ZORVIK_RSVG_CONVERT)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/io.github.zorvik.Zorvik.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}
      COMMAND ${ZORVIK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/io.github.zorvik.Zorvik.svg
      VERBATIM)
    list(APPEND zorvik_generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert (librsvg2-bin) not found: no PNG icons")
endif()
if(ZORVIK_HELP2MAN AND ZORVIK_GZIP)
  # command|program target; packaging/<command>.h2m gives the NAME line and more.
  foreach(page "zorvik|Zorvik" "zorvik-join|zorvik-join")
    string(REPLACE "|" ";" page "${page}")
    list(GET page 0 command)
    list(GET page 1 target)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(man ${PROJECT_BINARY_DIR}/packaging/man/${command}.1)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${ZORVIK_HELP2MAN} --no-info --section=1 --source=Zorvik --version-string=${PROJECT_VERSION}
              --include=${PROJECT_SOURCE_DIR}/packaging/${command}.h2m
              --output=${man} $<TARGET_FILE:${target}>
      COMMAND ${ZORVIK_GZIP} -9nf ${man}
      DEPENDS ${target} ${PROJECT_SOURCE_DIR}/packaging/${command}.h2m
      VERBATIM)
    list(APPEND zorvik_generated ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(STATUS "help2man or gzip not found: no man pages")
endif()
if(ZORVIK_GZIP)
  # A package whose version has no Debian revision keeps its changelog as changelog.gz.
  set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMAND ${ZORVIK_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
    VERBATIM)
  list(APPEND zorvik_generated ${changelog})
  install(FILES ${changelog} DESTINATION ${ZORVIK_INSTALL_DOCDIR})
endif()
add_custom_target(zorvik-desktop-files ALL DEPENDS ${zorvik_generated})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Zorvik developers <zorvik@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "publish the conversations of a chat room as web pages")
set(CPACK_PACKAGE_DESCRIPTION "Zorvik is for the operator of an Internet chat room who publishes the room's
conversations. The chat service mails transcripts in overlapping pieces; Zorvik
reads the saved mail files, dates every transcript mail from its headers and
joins the pieces, in time order and without their overlap, into colored HTML
pages with a header and a trailer from the operator's own templates.

It also edits the pages (showing Polish letters stored as character references
as letters), joins pieces pasted through the clipboard, and turns GG instant
messenger conversations into colored pages. The command zorvik-join does the
joining without a window.")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds every library the programs link, libqt6svg6 among them, which
# also brings the SVG icon engine and image plugins that Qt loads for the pictures.
# Native windows under a Wayland session; without it Qt uses XWayland. Qt's own
# translations give the dialogs' buttons the desktop's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
# CPack must not strip: the install step strips the programs itself and gives the
# help program its manual again.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
