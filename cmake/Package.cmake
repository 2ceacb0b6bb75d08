# The Debian package: `cpack` in the build folder (CPack's DEB generator). Run-time
# dependencies are computed from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelto-updater)
set(CPACK_PACKAGE_VERSION 1.6.0)
set(CPACK_PACKAGE_VENDOR Halvane)
set(CPACK_PACKAGE_CONTACT "Halvane <support@halvane.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps Pelto flight computers up to date")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelto Updater sits in the tray and notices when a Pelto flight computer\n\
is plugged in, as a USB drive or through ActiveSync. It keeps the Soarix\n\
software, the airspace files, the FlarmNet database and the vector maps on\n\
the device current, and can repair a device whose software is missing.\n\
A command-line front end, pelto-cli, does the same for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.halvane.com/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/app/desktop/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
