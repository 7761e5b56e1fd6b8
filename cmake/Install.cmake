# Installation and the Debian package. Both programs go to the same bin folder, so the program's
# default tool path finds the tool beside it; desktop entry, icons and man page go to the XDG and
# man places under the prefix.
include(GNUInstallDirs)

set(RESOURCE_DIR ${PROJECT_SOURCE_DIR}/resources)

if(TARGET unslantgui)
  install(TARGETS unslantgui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${RESOURCE_DIR}/unslantgui.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${RESOURCE_DIR}/icons/unslantgui-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME unslantgui.png)
  endforeach()
  install(FILES ${RESOURCE_DIR}/icons/unslantgui.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

if(TARGET unslant)
  install(FILES ${RESOURCE_DIR}/unslant.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME unslant-gui)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(CPACK_PACKAGE_VENDOR "Unslant GUI developers")
set(CPACK_PACKAGE_CONTACT "Unslant GUI developers <developers@unslant-gui.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Straighten scanned page images in batches")
set(CPACK_PACKAGE_DESCRIPTION
    "Unslant GUI lists scanned page images, straightens each with the unslant command-line tool \
(which finds the skew of the text lines and turns the page back) and shows the progress and the \
tool's log. The package holds the desktop program unslantgui and the tool unslant.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the two programs link are found by dpkg-shlibdeps; fonts are needed to draw text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
