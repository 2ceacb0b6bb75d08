# The Windows layout: the programs in one folder with the curl DLL beside them.
include(GNUInstallDirs)
install(FILES ${PELTO_WINDOWS_DEPS}/bin/${PELTO_CURL_SONAME} DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET pelto-cli)
    install(TARGETS pelto-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
