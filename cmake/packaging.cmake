# Installation as a desktop program (cmake --install) and the Debian package made from it
# (cpack -G DEB). Only the program and its desktop files are installed: the simulators, the
# tests and the benchmarks stay in the build folder. tools/package-check.sh holds the package
# to exactly this list.
include(GNUInstallDirs)

set(LW_ASSETS ${PROJECT_SOURCE_DIR}/assets)
set(LW_APP_ID de.leitwerk.telnetclient)

install(TARGETS leitwerk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT leitwerk)
install(FILES ${LW_ASSETS}/${LW_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT leitwerk)
install(FILES ${LW_ASSETS}/${LW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT leitwerk)
# Icon=leitwerk in the desktop entry: the theme picks the PNG of the size it draws, or the SVG.
install(DIRECTORY ${LW_ASSETS}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT leitwerk
        FILES_MATCHING PATTERN leitwerk.png)
install(FILES ${LW_ASSETS}/leitwerk.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT leitwerk)
# The service without a window (leitwerk --ohne-fenster); installed, not enabled: it needs a
# telnet.ini first. Its ExecStart= names the program where this install puts it; the package
# installs to /usr. The folders (/etc/leitwerk, /var/lib/leitwerk) are systemd's own
# ConfigurationDirectory= and StateDirectory=, the same for every prefix.
set(LW_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
install(CODE "
    set(LW_UNIT_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(\"${LW_PACKAGING}/leitwerk.service.in\"
                   \"${CMAKE_BINARY_DIR}/unit/leitwerk.service\" @ONLY)"
    COMPONENT leitwerk)
install(FILES ${CMAKE_BINARY_DIR}/unit/leitwerk.service
        DESTINATION lib/systemd/system COMPONENT leitwerk)

# Licence, changelog and the manual page, compressed as Debian wants them (gzip -9n: no name
# or time in the header, so the same sources give the same bytes).
set(LW_DOCS ${CMAKE_BINARY_DIR}/docs)
add_custom_command(
    OUTPUT ${LW_DOCS}/changelog.Debian.gz ${LW_DOCS}/leitwerk.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LW_DOCS}
    COMMAND gzip -9n -c ${LW_PACKAGING}/debian/changelog > ${LW_DOCS}/changelog.Debian.gz
    COMMAND gzip -9n -c ${LW_PACKAGING}/leitwerk.1 > ${LW_DOCS}/leitwerk.1.gz
    DEPENDS ${LW_PACKAGING}/debian/changelog ${LW_PACKAGING}/leitwerk.1
    VERBATIM)
add_custom_target(leitwerk-docs ALL DEPENDS ${LW_DOCS}/changelog.Debian.gz ${LW_DOCS}/leitwerk.1.gz)
install(FILES ${LW_DOCS}/leitwerk.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT leitwerk)
install(FILES ${LW_PACKAGING}/debian/copyright ${LW_DOCS}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT leitwerk)

set(CPACK_PACKAGE_NAME leitwerk)
set(CPACK_PACKAGE_VENDOR "Leitwerk")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# SPDX identifier; Debian carries it in /usr/share/doc/leitwerk/copyright.
set(CPACK_RPM_PACKAGE_LICENSE MIT)
# The summary must not start with the package's name (lintian); lines of the long description
# stay within 80 columns, as dpkg shows them.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Alarme vom Alarmserver FUNKWART empfangen und anzeigen")
set(CPACK_PACKAGE_DESCRIPTION
    "Der Leitwerk Telnet-Client verbindet sich mit dem Alarmserver FUNKWART und\n\
zeigt ZVEI-, FMS- und POCSAG-Meldungen an, protokolliert sie in AW.dat und\n\
verlauf.db, leitet sie auf Wunsch an einen MQTT-Broker weiter und baut die\n\
Verbindung nach einem Ausfall von selbst wieder auf.\n\
\n\
Mit --ohne-fenster läuft er als systemd-Dienst (leitwerk.service).\n\
Receives and shows the alarms of the FUNKWART alarm server.")
set(CPACK_PACKAGE_CONTACT "Leitwerk maintainers <maintainers@users.noreply.c-seed-832dc222.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the program's component: an install rule that some tool or third-party library adds
# later stays out of the package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};leitwerk;/")
# The package is made from the RelWithDebInfo build the tests run against; the debug
# information stays in the build folder.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A Debian revision of its own: the package carries changelog.Debian.gz, which belongs to a
# package that is not native.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program loads at run time, which dpkg-shlibdeps cannot see: the SQLite driver of
# Qt SQL (the history store), the platform plugins beyond xcb and offscreen (qt6-qpa-plugins),
# Qt Multimedia's ffmpeg and GStreamer backends (in libqt6multimedia6 on Debian 12: the alarm
# sound), the German texts of Qt's own dialogs and the fonts the window is laid out with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, qt6-qpa-plugins, libqt6multimedia6, qt6-translations-l10n, fonts-liberation2")
# QtKeychain loads libsecret at run time, so dpkg-shlibdeps cannot see it; without it the
# password cannot go to the user's keyring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
# The PostgreSQL driver of Qt SQL, a plugin as well: only the central history ([Verlauf]
# Datenbank) needs it, and says so when it is missing.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The service's maintainer scripts, as dh_installsystemd writes them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${LW_PACKAGING}/debian/postinst ${LW_PACKAGING}/debian/prerm ${LW_PACKAGING}/debian/postrm)

include(CPack)
