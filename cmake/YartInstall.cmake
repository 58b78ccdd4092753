# What `cmake --install` puts in place: the two programs, and for a desktop the editor's entry, the
# MIME type of rule-set files, the icons and the AppStream data; the manual pages and the shell
# completion of yart-rules.
include(GNUInstallDirs)

set(YART_APP_ID "org.example.yart.editor" CACHE STRING
    "AppStream id of the editor: the reverse domain name of its publisher, then the program")
# The day the version in project() was released; the AppStream data and the manual pages name it.
set(YART_RELEASE_DATE "2026-12-16")

set(YART_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
set(YART_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

install(TARGETS yart-rules RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
configure_file(${CMAKE_SOURCE_DIR}/resources/man/yart-rules.1.in
               ${YART_GENERATED_DIR}/man/yart-rules.1 @ONLY)
install(FILES ${YART_GENERATED_DIR}/man/yart-rules.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/completion/yart-rules.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME yart-rules)

if(YART_BUILD_EDITOR)
  install(TARGETS yart-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(${CMAKE_SOURCE_DIR}/resources/man/yart-editor.1.in
                 ${YART_GENERATED_DIR}/man/yart-editor.1 @ONLY)
  install(FILES ${YART_GENERATED_DIR}/man/yart-editor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
