# Installation and the Debian package.
#
# `cmake --install` puts the program in bin/, its desktop entry and icons
# under share/, and the device simulator beside the program (an engineer can
# practise on it without a device). Qt's Russian translation is not copied:
# the program loads qtbase_ru from Qt's translations folder, which Debian's
# qt6-translations-l10n fills, so the package depends on it.
#
# CPack builds the .deb: its dependencies are the runtime libraries that
# dpkg-shlibdeps finds in the installed binaries, plus what the program loads
# at run time without linking it (the platform plugins, the translation).
include(GNUInstallDirs)

install(TARGETS progrzk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET rzk-sim)
  install(TARGETS rzk-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES packaging/progrzk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/icons/progrzk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES packaging/icons/progrzk-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME progrzk.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME progrzk)
set(CPACK_PACKAGE_VENDOR "ПрогРЗК")
set(CPACK_PACKAGE_CONTACT "ProgRZK maintainers <maintainers@progrzk.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "initial configuration of RZK GSM telemetry and pump-control devices")
set(CPACK_PACKAGE_DESCRIPTION
    "ПрогРЗК reads and writes the settings of RZK32, RZK1 and RZK65 devices over a\n"
    "serial port: operating mode, dispatcher telephone numbers, attached units,\n"
    "clock, FTP reporting, well, drainage and allowed-command settings, and the\n"
    "RZK65 test window. The package also holds rzk-sim, a simulated RZK65 on a\n"
    "pseudo-terminal for training without a device.\n"
    "The user needs access to the serial port (the dialout group).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
include(CPack)
