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
# The libraries the programs load when first needed are not named by them, so shlibdeps
# cannot see them: the package names the packages that hold them on the building system.
function(pelto_package_of soname fallback minimum out)
    find_library(pelto_library_${fallback} NAMES ${soname})
    set(package ${fallback})
    if(pelto_library_${fallback})
        file(REAL_PATH "${pelto_library_${fallback}}" file)
        execute_process(COMMAND dpkg-query -S "${file}" OUTPUT_VARIABLE owner
                        ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(owner MATCHES "^([a-z0-9.+-]+)(:[a-z0-9]+)?: ")
            set(package ${CMAKE_MATCH_1})
        endif()
    endif()
    set(${out} "${package} (>= ${minimum})" PARENT_SCOPE)
endfunction()
# curl_multi_wakeup came with libcurl 7.68.
pelto_package_of(${PELTO_CURL_SONAME} libcurl4 7.68.0 curl_package)
pelto_package_of(${PELTO_CRYPTO_SONAME} libssl3 3.0.0 crypto_package)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${curl_package}, ${crypto_package}")
# The window and the tray on Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.halvane.com/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/app/desktop/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
