# Installing: the programs in bin/ (the location editor beside the viewer,
# where the viewer starts it), the logo and the manual in
# share/quorvane/ (where the programs look when nothing lies beside them),
# the desktop entry and the icons (tools/logo) in the XDG places. The
# machine settings file that names the map folder is the administrator's and
# is not installed.
include(GNUInstallDirs)

install(TARGETS quorvane quorvane-render quorvane-mapset quorvane-standorte quorvane-gps RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/MELVOLogo.png
  ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/MELVOKartixHilfe.pdf
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvane)
install(FILES ${PROJECT_SOURCE_DIR}/resources/quorvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Debian package: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "quorvane developers <quorvane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MELVO-Kartix: map viewer for fleet GPS positions")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quorvane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The build keeps debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)
# Library packages come from the binaries; the fonts the map is drawn with
# are looked up by name and the window system plugins loaded at run time,
# so those are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-crosextra-carlito, fonts-dejavu-core")
include(CPack)
