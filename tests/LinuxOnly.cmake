# What of the test suite has a meaning on Linux only, or needs a part that only the Linux side
# has here. These tests carry the label "linux-only" in the Linux tree and the Windows tree
# leaves them out; the Linux-side tests of tests/windows/ drive the Windows programs through
# the same paths under Wine where the behaviour exists there.

# Mount table, fstab, loop devices, tmpfs and udisks2: Windows mounts media itself.
set(linux_only_media
    device_MountNotices_test device_SystemMedia_test device_DriveIdentification_test
    update_UpdateThreadCardFileSystems_test update_UpdateThreadFullCard_test
    update_UpdateThreadUnmount_test device_DriveStorage_test)
# The stand-ins for other machines (the vendor server, nginx, the SMTP relay, openssl's test
# certificates) are Linux programs that the test starts and stops as children, which a
# program under Wine cannot do with a Linux program.
set(linux_only_servers
    net_ServerConfig_test net_SystemProxy_test net_HttpClient_test news_RssFeed_test
    report_ProblemReport_test update_CatalogueFetch_test update_DownloadDummy_test
    update_DownloadFile_test update_DownloadFileNginx_test update_ConnectThread_test
    update_UpdateChecks_test update_UpdateThread_test update_AirspaceCatalogue_test
    update_FlarmNetCatalogue_test update_VersionList_test net_FetchText_test)
# The Remote API emulator loaded as a shared object with dlopen.
set(linux_only_rapi
    device_DeviceContent_test device_ActiveSyncByCopy_test device_ActiveSyncIdentification_test
    device_ActiveSyncVersionInfo_test device_RapiCopy_test device_Rapi_test
    update_DeviceRepair_test)
# POSIX modes, descriptors, resource limits and fork: file permissions as mode bits, a full
# file system by RLIMIT_FSIZE, a writer killed in a child process.
set(linux_only_posix
    report_ReportChannel_test
    device_VersionInfo_test device_CopyFileWithProgress_test device_DeviceFileWriter_test)
# Catalogues compiled in the test by GNU msgfmt, a Linux program, and the language read from
# LANG and LANGUAGE, which Windows does not read (it has the user's locale name).
set(linux_only_gettext settings_Catalogues_test settings_TrFormat_test settings_Translation_test)
set(PELTO_LINUX_ONLY_TESTS ${linux_only_media} ${linux_only_servers} ${linux_only_rapi}
                           ${linux_only_posix} ${linux_only_gettext})

# The support pieces of those tests: child processes, servers, mounts, desktops, buses, and
# the Wine prefixes that the Linux side runs the Windows programs in.
set(PELTO_LINUX_ONLY_SUPPORT
    BothConnectionsTest ChildProcess CliProcess CutDrive FuseMount GuiProcess ImageDrive LocalPort
    LoginProxy
    Nginx PeltoCliRun RapiEmulator ReportEnvironment RunTool ScopedMount SessionBus SlowDrive
    SmallTmpfsDrive SmtpRelay StatusNotifierPanel TestCertificate TrayDesktop UdevDaemon
    UdisksDesktop UpdaterRun VendorServer WinePrefix WriteInAnotherProcess)
