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
# telnet.ini first.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/leitwerk.service
        DESTINATION lib/systemd/system COMPONENT leitwerk)

set(CPACK_PACKAGE_NAME leitwerk)
set(CPACK_PACKAGE_VENDOR "Leitwerk")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Verbindet sich mit dem Alarmserver FUNKWART und zeigt ZVEI-, FMS- und POCSAG-Meldungen an, \
protokolliert sie in AW.dat und baut die Verbindung nach einem Ausfall wieder auf. \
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
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver of Qt SQL is a plugin: shlibdeps cannot see it, the history store needs it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# QtKeychain loads libsecret at run time, so dpkg-shlibdeps cannot see it; without it the
# password cannot go to the user's keyring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
# The PostgreSQL driver of Qt SQL, a plugin as well: only the central history ([Verlauf]
# Datenbank) needs it, and says so when it is missing.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
