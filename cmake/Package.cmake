# The Debian package: `cpack` in the build folder (CPack's DEB generator). Run-time
# dependencies are computed from the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelto-updater)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The package's changelog and the metainfo name the version too: they must agree with it.
file(STRINGS ${PROJECT_SOURCE_DIR}/app/desktop/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^pelto-updater \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "app/desktop/debian/changelog does not begin with version ${PROJECT_VERSION}")
endif()
file(READ ${PROJECT_SOURCE_DIR}/app/desktop/com.halvane.PeltoUpdater.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release version=\"${PROJECT_VERSION_MAJOR}\\.${PROJECT_VERSION_MINOR}\" date=\"${PELTO_BUILD_DATE}\"")
    message(FATAL_ERROR "the metainfo's releases do not name ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR} of ${PELTO_BUILD_DATE}")
endif()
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
# Loaded when first used (net/), so the programs do not name it and shlibdeps cannot see it;
# curl_multi_wakeup came with 7.68.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.68.0)")
# The window and the tray on Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.halvane.com/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/app/desktop/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
