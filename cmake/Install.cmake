# The installed layout, as a Linux desktop expects it: the program in its own folder under
# lib/ with its licence beside it, pelto-updater and pelto-cli on the PATH, the catalogues,
# icons, menu entry, metainfo and autostart entry under share/ and /etc/xdg, manual pages.
include(GNUInstallDirs)

set(PELTO_PROGRAM_DIR lib/pelto-updater)
set(desktop ${PROJECT_SOURCE_DIR}/app/desktop)
set(app_id com.halvane.PeltoUpdater)

if(TARGET PeltoUpdater)
    install(TARGETS PeltoUpdater RUNTIME DESTINATION ${PELTO_PROGRAM_DIR})
    install(FILES ${PROJECT_SOURCE_DIR}/app/gui/resources/license_pu.txt
            DESTINATION ${PELTO_PROGRAM_DIR})
    # The program finds its licence beside its own file, so the PATH gets a link to it.
    install(CODE "
        set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bin}\")
        file(CREATE_LINK ../${PELTO_PROGRAM_DIR}/PeltoUpdater \"\${bin}/pelto-updater\" SYMBOLIC)")
    install(FILES ${desktop}/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${desktop}/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The system's autostart folder: a user who turns the entry off gets a hiding copy of
    # the same name in ~/.config/autostart, which wins.
    install(FILES ${desktop}/autostart/${app_id}.desktop DESTINATION /etc/xdg/autostart)
    install(FILES ${PROJECT_SOURCE_DIR}/app/gui/resources/PeltoUpdater.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME pelto-updater.svg)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES ${desktop}/icons/pelto-updater-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME pelto-updater.png)
    endforeach()
endif()

if(TARGET pelto-cli)
    install(TARGETS pelto-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The club's update station: installed, never enabled by the package.
    set(PELTO_CLI ${CMAKE_INSTALL_FULL_BINDIR}/pelto-cli)
    configure_file(${PROJECT_SOURCE_DIR}/app/station/pelto-station.service.in
                   ${PROJECT_BINARY_DIR}/app/station/pelto-station.service @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/app/station/pelto-station.service
            DESTINATION lib/systemd/system)
endif()

# Manual pages and the package's changelog, compressed as Debian wants them.
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(page app/cli/pelto-cli.1 app/desktop/pelto-updater.1 app/desktop/debian/changelog)
    get_filename_component(name ${page} NAME)
    set(out ${PROJECT_BINARY_DIR}/doc/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
        COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/${page} > ${out}
        DEPENDS ${PROJECT_SOURCE_DIR}/${page} VERBATIM)
    list(APPEND compressed ${out})
endforeach()
add_custom_target(pelto_docs ALL DEPENDS ${compressed})
install(FILES ${PROJECT_BINARY_DIR}/doc/pelto-cli.1.gz ${PROJECT_BINARY_DIR}/doc/pelto-updater.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${desktop}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelto-updater)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pelto-updater
        RENAME changelog.gz)

# The vendor's package repository, through which the program updates itself: a deb822
# source (a conffile) on the download server's /apt/, signed with the key in the keyring.
set(PELTO_REPOSITORY_URL ${PELTO_DOWNLOAD_SERVER}/apt/)
configure_file(${desktop}/apt/pelto-updater.sources.in
               ${PROJECT_BINARY_DIR}/repository/pelto-updater.sources @ONLY)
set(PELTO_REPOSITORY_KEYRING ${PROJECT_BINARY_DIR}/repository/pelto-updater-archive-keyring.gpg)
set(key_inputs)
if(PELTO_REPOSITORY_KEY)
    set(key_inputs ${PELTO_REPOSITORY_KEY})
endif()
add_custom_command(OUTPUT ${PELTO_REPOSITORY_KEYRING}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/repository-key.sh ${PELTO_REPOSITORY_KEYRING} ${key_inputs}
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/repository-key.sh ${key_inputs} VERBATIM)
add_custom_target(pelto_repository_key ALL DEPENDS ${PELTO_REPOSITORY_KEYRING})
install(FILES ${PROJECT_BINARY_DIR}/repository/pelto-updater.sources
        DESTINATION /etc/apt/sources.list.d)
install(FILES ${PELTO_REPOSITORY_KEYRING} DESTINATION ${CMAKE_INSTALL_DATADIR}/keyrings)
install(FILES ${desktop}/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME pelto-updater)
