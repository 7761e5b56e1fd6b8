# SPDX-License-Identifier: MIT
# Installation and the Debian package. Both programs go to the same bin folder, so the program's
# default tool path finds the tool beside it; desktop entry, AppStream data, icons, man pages and the
# documentation go to the XDG, man and doc places under the prefix. The names and folders shared with
# the program are set in the top CMakeLists.txt.
set(RESOURCE_DIR ${PROJECT_SOURCE_DIR}/resources)
set(PACKAGING_DIR ${PROJECT_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME ${UNSLANT_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VENDOR "Unslant GUI developers")
set(CPACK_PACKAGE_CONTACT "Unslant GUI developers <developers@unslant-gui.example.org>")

# Debian wants man pages and the changelog compressed at the highest level, without a time stamp
# (so that equal sources give equal packages).
function(unslant_add_gzipped target source name)
  set(output ${PACKAGING_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PACKAGING_DIR}/${name}
    COMMAND gzip -9nf ${PACKAGING_DIR}/${name}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

if(UNIX)
  add_custom_target(packaging_docs ALL)

  # A native package's changelog; its newest entry names the version being packaged.
  set(changelog ${RESOURCE_DIR}/debian/changelog)
  file(STRINGS ${changelog} changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
    message(FATAL_ERROR "The newest entry of ${changelog} is not version ${CPACK_PACKAGE_VERSION}")
  endif()
  unslant_add_gzipped(packaging_docs ${changelog} changelog)
  install(FILES ${PACKAGING_DIR}/changelog.gz DESTINATION ${UNSLANT_DOC_DIR})

  # The machine-readable copyright file carries the terms of LICENSE (its title and copyright line
  # have fields of their own): each line indented by one blank, an empty line written as " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
  string(FIND "${license_text}" "Permission is hereby granted" terms_start)
  string(SUBSTRING "${license_text}" ${terms_start} -1 license_text)
  string(STRIP "${license_text}" license_text)
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text "${license_text}")
  set(DEBIAN_LICENSE_TEXT " ${license_text}")
  configure_file(${RESOURCE_DIR}/debian/copyright.in ${PACKAGING_DIR}/copyright @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PACKAGING_DIR}/copyright DESTINATION ${UNSLANT_DOC_DIR})
endif()

# The README is the program's manual, opened from the About window.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${UNSLANT_DOC_DIR})

if(TARGET unslantgui)
  install(TARGETS unslantgui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${RESOURCE_DIR}/${UNSLANT_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${RESOURCE_DIR}/${UNSLANT_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size IN LISTS UNSLANT_ICON_SIZES)
    install(FILES ${RESOURCE_DIR}/icons/unslantgui-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${UNSLANT_APP_ID}.png)
  endforeach()
  install(FILES ${RESOURCE_DIR}/icons/unslantgui.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${UNSLANT_APP_ID}.svg)
  if(UNIX)
    unslant_add_gzipped(packaging_docs ${RESOURCE_DIR}/unslantgui.1 unslantgui.1)
    install(FILES ${PACKAGING_DIR}/unslantgui.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

if(TARGET unslant)
  install(TARGETS unslant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(UNIX)
    unslant_add_gzipped(packaging_docs ${RESOURCE_DIR}/unslant.1 unslant.1)
    install(FILES ${PACKAGING_DIR}/unslant.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Straighten scanned pages, images and PDFs, in batches")
# Lines of at most 80 columns, as Debian wants them; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION [[
Unslant GUI lists scanned page images and PDF files, straightens each with the
unslant command-line tool (which finds the skew of the text lines and turns the
page back) and shows the progress and the tool's log.

The package holds the desktop program unslantgui and the tool unslant.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Ship the programs without their debug symbols.
set(CPACK_STRIP_FILES ON)
# Folders rwxr-xr-x whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The libraries the two programs link are found by dpkg-shlibdeps; fonts are needed to draw text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
