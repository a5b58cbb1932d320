# Installation and the Debian package.
#
# `cmake --install` puts the program in bin/, its desktop entry and icons
# under share/, and the service tools beside it: the device simulator (an
# engineer can practise on it without a device) and the headless program
# progrzk-cli with its bash completion, each when its target is built. Every
# program has its man page (packaging/man, gzipped); share/doc/progrzk holds
# the copyright file and the changelog that Debian expects of a package. Qt's Russian translation is not copied:
# the program loads qtbase_ru from Qt's translations folder, which Debian's
# qt6-translations-l10n fills, so the package depends on it.
#
# CPack builds the .deb: its dependencies are the runtime libraries that
# dpkg-shlibdeps finds in the installed binaries, plus what the program loads
# at run time without linking it (the platform plugins, the translation).
include(GNUInstallDirs)

set(CPACK_PACKAGE_CONTACT "ProgRZK maintainers <maintainers@progrzk.invalid>")

# The programs of the package: the tools only when they are built (the
# headless program's target is defined before this file is included).
set(rzk_programs progrzk)
foreach(tool rzk-sim progrzk-cli)
  if(TARGET ${tool})
    list(APPEND rzk_programs ${tool})
  endif()
endforeach()
install(TARGETS ${rzk_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET progrzk-cli)
  install(FILES packaging/bash-completion/progrzk-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# Man pages and the changelog: the version from the project, the date from
# SOURCE_DATE_EPOCH when set (reproducible builds), gzip -9n (no name, no time).
find_program(RZK_GZIP gzip REQUIRED)
string(TIMESTAMP RZK_MAN_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP RZK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(RZK_SHORT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(rzk_doc_dir ${CMAKE_BINARY_DIR}/packaging)
set(rzk_gzipped)
function(rzk_gzip_doc template name)
  configure_file(${template} ${rzk_doc_dir}/${name} @ONLY)
  add_custom_command(OUTPUT ${rzk_doc_dir}/${name}.gz
                     COMMAND ${RZK_GZIP} -9n -c ${rzk_doc_dir}/${name} > ${rzk_doc_dir}/${name}.gz
                     DEPENDS ${rzk_doc_dir}/${name} VERBATIM)
  set(rzk_gzipped ${rzk_gzipped} ${rzk_doc_dir}/${name}.gz PARENT_SCOPE)
endfunction()
foreach(program ${rzk_programs})
  rzk_gzip_doc(packaging/man/${program}.1.in ${program}.1)
  install(FILES ${rzk_doc_dir}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
rzk_gzip_doc(packaging/changelog.in changelog)
add_custom_target(package_docs ALL DEPENDS ${rzk_gzipped})
install(FILES packaging/copyright ${rzk_doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/progrzk)
install(FILES packaging/progrzk.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/icons/progrzk.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES packaging/icons/progrzk-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME progrzk.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME progrzk)
set(CPACK_PACKAGE_VENDOR "ПрогРЗК")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "initial configuration of RZK GSM telemetry and pump-control devices")
# The description names the service tools the package holds.
set(rzk_tools_text "")
if(TARGET rzk-sim)
  string(APPEND rzk_tools_text
         "The package also holds rzk-sim, a simulated RZK65 on a pseudo-terminal\n"
         "(one or several devices at once) for training without a device.\n")
endif()
if(TARGET progrzk-cli)
  string(APPEND rzk_tools_text
         "progrzk-cli reads, compares and applies a settings file without windows,\n"
         "on one or several serial ports at once.\n")
endif()
set(CPACK_PACKAGE_DESCRIPTION
    "ПрогРЗК reads and writes the settings of RZK32, RZK1 and RZK65 devices over a\n"
    "serial port: operating mode, dispatcher telephone numbers, attached units,\n"
    "clock, FTP reporting, well, drainage and allowed-command settings, and the\n"
    "RZK65 test window.\n"
    "${rzk_tools_text}"
    "The user needs access to the serial port (the dialout group).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its SQL drivers when the register opens: no scan of the program finds them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, libqt6sql6-sqlite, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
include(CPack)
