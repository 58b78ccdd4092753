# The Debian package of the editor and yart-rules, built from the install rules by
# `cpack -G DEB` (scripts/package.sh runs the whole build): yart-editor_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME yart-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ЯРТ")
# The maintainer is the developers' address of the About box (a setting of the editor's build).
if(YART_MAIL_SECOND)
  set(CPACK_PACKAGE_CONTACT "ЯРТ <${YART_MAIL_SECOND}>")
else()
  set(CPACK_PACKAGE_CONTACT "ЯРТ")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor of rule sets of the ЯРТ role-playing game")
# Lines of at most 80 characters, as Debian's tools read them.
set(CPACK_PACKAGE_DESCRIPTION
    "Редактор правил ЯРТ (yart-editor) creates, edits and validates the rule
sets (*.rules) of the ЯРТ tabletop role-playing system. yart-rules looks into
rule sets, validates them in scripts, converts them to and from JSON, compares
and merges them, and writes them as a printable rule book.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs are tools for the authors of a game's rules, installed in /usr/bin: no game.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(YART_SUPPORT_SITE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${YART_SUPPORT_SITE})
endif()
# The libraries come from the programs themselves; the toolkit's Russian texts are read at run time,
# and so are Graphviz's layout and SVG plugins (in libgvc6) for the editor's graph of formulas.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libgvc6")

# Debian's files of every package: the copyright and the changelog (of a native package, so
# changelog.gz), compressed as the manual pages are.
set(YART_PACKAGE_CONTACT "${CPACK_PACKAGE_CONTACT}")
if(NOT YART_PACKAGE_CONTACT MATCHES "<.+@.+>")
  set(YART_PACKAGE_CONTACT "ЯРТ <developers@example.org>")
endif()
set(YART_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in
               ${YART_GENERATED_DIR}/debian/changelog @ONLY)
yart_gzip(${YART_GENERATED_DIR}/debian/changelog)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright
              ${YART_GENERATED_DIR}/debian/changelog.gz DESTINATION ${YART_DOC_DIR})

include(CPack)
