# What `cmake --install` puts in place: the two programs, and for a desktop the editor's entry, the
# MIME type of rule-set files, the icons and the AppStream data; the manual pages and the shell
# completion of yart-rules.
include(GNUInstallDirs)

set(YART_APP_ID "org.example.yart.editor" CACHE STRING
    "AppStream id of the editor: the reverse domain name of its publisher, then the program")
# The day the version in project() was released; the AppStream data, the manual pages and the
# package's changelog name it.
set(YART_RELEASE_DATE "2026-12-16")
set(YART_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")

set(YART_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(YART_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

find_program(YART_GZIP gzip REQUIRED)

# A file compressed as Debian wants it (-9, no name or time stamp inside, so the same bytes every
# time), at configure time beside the file: <file>.gz.
function(yart_gzip file)
  execute_process(COMMAND ${YART_GZIP} -9 -n -c ${file} OUTPUT_FILE ${file}.gz
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

# A manual page made from its .in (with the settings filled in), installed compressed.
function(yart_man_page name)
  configure_file(${CMAKE_SOURCE_DIR}/resources/man/${name}.1.in ${YART_GENERATED_DIR}/man/${name}.1
                 @ONLY)
  yart_gzip(${YART_GENERATED_DIR}/man/${name}.1)
  install(FILES ${YART_GENERATED_DIR}/man/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The KEYS section of yart-editor(1), made from the list of the editor's keys: one ".TP" entry a
# line, the keys in bold. The editor's tests check its shortcuts against the same list.
set(YART_EDITOR_KEYS_FILE ${CMAKE_SOURCE_DIR}/resources/man/yart-editor.keys)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${YART_EDITOR_KEYS_FILE})
file(READ ${YART_EDITOR_KEYS_FILE} YART_EDITOR_KEYS)
string(PREPEND YART_EDITOR_KEYS "\n")
string(REGEX REPLACE "\n#[^\n]*" "" YART_EDITOR_KEYS "${YART_EDITOR_KEYS}")
string(REGEX REPLACE "\n([^\t\n]+)\t([^\n]*)" "\n.TP\n.B \\1\n\\2" YART_EDITOR_KEYS
                     "${YART_EDITOR_KEYS}")
string(STRIP "${YART_EDITOR_KEYS}" YART_EDITOR_KEYS)

install(TARGETS yart-rules RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
yart_man_page(yart-rules)
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/yart-rules.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME yart-rules)

if(YART_BUILD_EDITOR)
  install(TARGETS yart-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  yart_man_page(yart-editor)

  install(FILES ${YART_DESKTOP_DIR}/yart-editor.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${YART_DESKTOP_DIR}/yart-rules.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  configure_file(${YART_DESKTOP_DIR}/yart-editor.metainfo.xml.in
                 ${YART_GENERATED_DIR}/${YART_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${YART_GENERATED_DIR}/${YART_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icons: PNG sizes rendered from the SVG drawings, and the drawings as the scalable size.
  install(DIRECTORY ${YART_DESKTOP_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${YART_DESKTOP_DIR}/icons/yart-editor.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${YART_DESKTOP_DIR}/icons/application-x-yart-rules.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes)
endif()
