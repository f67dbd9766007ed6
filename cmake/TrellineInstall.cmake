# Install rules for the game, the room server and the resources, the desktop entry, icons, manual
# pages and the server's systemd service, and the Debian package made from them by CPack
# (`cpack --preset package`, see README.md). Included by the top-level CMakeLists.txt after every
# layer, so the targets exist.
include_guard(GLOBAL)

set(TRELLINE_PACKAGE_MAINTAINER "Trelline developers <maintainers@trelline.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
set(trelline_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/trelline)
# systemd reads units under both /usr/lib and /usr/local/lib.
set(TRELLINE_SERVICE_UNIT_DIR ${CMAKE_INSTALL_PREFIX}/lib/systemd/system)
set(TRELLINE_FULL_RESOURCE_DIR ${CMAKE_INSTALL_PREFIX}/${TRELLINE_INSTALL_RESOURCE_DIR})
# The service's settings: /etc/default for a /usr install, a conffile of the package.
set(TRELLINE_SERVER_DEFAULTS ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/trelline-server)

# ---- programs and resources ----------------------------------------------------------------------

# The program holds the game itself (trelline_game); libtrelline is only the Java host's.
if(TARGET trelline)
  install(TARGETS trelline RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET trelline-server)
  install(TARGETS trelline-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
# The room client's TLS module, loaded on the first wss:// link. The client looks for it in
# ../lib/trelline beside the program's folder (/usr/games -> /usr/lib/trelline), so the folder is
# spelled out rather than the multiarch CMAKE_INSTALL_LIBDIR. Not executable, as a library.
if(TARGET trelline_tls)
  install(TARGETS trelline_tls LIBRARY DESTINATION lib/trelline
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# Both folders whole: the fonts' licence files sit in res/ beside the fonts.
install(DIRECTORY ${TRELLINE_RESOURCE_DIR}/res ${TRELLINE_RESOURCE_DIR}/data
        DESTINATION ${TRELLINE_INSTALL_RESOURCE_DIR})

# ---- desktop entry, icons, metainfo ----------------------------------------------------------------

install(FILES ${packaging_dir}/trelline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_dir}/trelline.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN ITEMS 48 128 256)
  install(FILES ${TRELLINE_RESOURCE_DIR}/icons/trelline-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME trelline.png)
endforeach()
install(FILES ${TRELLINE_RESOURCE_DIR}/icons/trelline.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# ---- manual pages, changelog, copyright ------------------------------------------------------------

# The changelog's and the metainfo's newest entries must be this version, so the package never
# says otherwise.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${packaging_dir}/changelog ${packaging_dir}/trelline.metainfo.xml)
file(STRINGS ${packaging_dir}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^trelline \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}'; add an entry for "
                      "version ${PROJECT_VERSION} (CMakeLists.txt: project VERSION)")
endif()
file(STRINGS ${packaging_dir}/trelline.metainfo.xml newest_release REGEX "<release " LIMIT_COUNT 1)
if(NOT newest_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/trelline.metainfo.xml: the first <release> is not version "
                      "${PROJECT_VERSION}: ${newest_release}")
endif()

# Debian wants them compressed at the highest level and without a time stamp (gzip -9n).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(page IN ITEMS trelline.6 trelline-server.6)
  configure_file(${packaging_dir}/${page} ${packaging_out}/${page} @ONLY)
  list(APPEND compressed ${page})
endforeach()
configure_file(${packaging_dir}/changelog ${packaging_out}/changelog COPYONLY)
list(APPEND compressed changelog)
set(compressed_outputs)
foreach(name IN LISTS compressed)
  add_custom_command(OUTPUT ${packaging_out}/${name}.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${packaging_out}/${name}
    DEPENDS ${packaging_out}/${name}
    COMMENT "Compressing ${name}" VERBATIM)
  list(APPEND compressed_outputs ${packaging_out}/${name}.gz)
endforeach()
add_custom_target(trelline_packaging_files ALL DEPENDS ${compressed_outputs})

install(FILES ${packaging_out}/trelline.6.gz ${packaging_out}/trelline-server.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.gz
        DESTINATION ${trelline_doc_dir})
# Why the package keeps the few things lintian warns about (read by lintian on the package).
install(FILES ${packaging_dir}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME trelline)

# ---- the room server's service --------------------------------------------------------------------

configure_file(${packaging_dir}/trelline-server.service.in
               ${packaging_out}/trelline-server.service @ONLY)
install(FILES ${packaging_out}/trelline-server.service DESTINATION ${TRELLINE_SERVICE_UNIT_DIR})
install(FILES ${packaging_dir}/trelline-server.default
        DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default RENAME trelline-server)

# ---- the Debian package ---------------------------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelline)
set(CPACK_PACKAGE_VENDOR "The Trelline developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "noughts and crosses, alone, with a friend or online")
set(CPACK_PACKAGE_DESCRIPTION
    "Trelline is noughts and crosses (X and O on a three by three board) in a
window, drawn in chalk on a slate or in neon tubes. Play against the computer
at three difficulties, against a second person at the same screen, or online
against a random opponent found through a room server. Texts in English and
Spanish.

The package also holds trelline-server, the room server online players meet
through, with a systemd service for it (not enabled).")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Install with DESTDIR, so the configured prefix and /etc land where they will be on the system.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TRELLINE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
file(WRITE ${packaging_out}/conffiles "${TRELLINE_SERVER_DEFAULTS}\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_out}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
