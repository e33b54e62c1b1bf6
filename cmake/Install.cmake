# Installing the programs for an office, and the Debian package made from
# that (cpack --preset deb, or scripts/package.sh, which also checks it).
#
#   bin/                     ludraken, ludraken-data, ludraken-helpc,
#                            ludraken-terminal (the users' launcher)
#   share/ludraken/          FORMS/, LOCALE/, AJUDA/, ddf/: what
#                            `ludraken-data init` copies into an installation
#   share/man/man1/          the manual pages, gzipped
#   share/doc/ludraken/      README.md, copyright, changelog.gz
#   share/bash-completion/completions/ludraken-data
#   share/lintian/overrides/ludraken
#   etc/ludraken/ludraken.conf  (/etc/ludraken with the /usr prefix)
#
# The version is the project's (project() in the top CMakeLists.txt): the
# programs report it and the package carries it.
include(GNUInstallDirs)

target_compile_definitions(ludraken PRIVATE LUDRAKEN_VERSION="${PROJECT_VERSION}")

# Places relative to the programs' own directory, so that an installation
# moved to another prefix (cmake --install --prefix) still finds its files.
file(RELATIVE_PATH LUDRAKEN_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/ludraken)
target_compile_definitions(ludraken-data PRIVATE
  LUDRAKEN_SHARE_FROM_BIN="${LUDRAKEN_SHARE_FROM_BIN}")

# The configuration file sits under the prefix (etc/ludraken), except where
# GNUInstallDirs puts it outside: /etc for the /usr prefix, as Debian wants.
if(CMAKE_INSTALL_FULL_SYSCONFDIR STREQUAL "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}")
  set(LUDRAKEN_CONFIG_DIR ${CMAKE_INSTALL_SYSCONFDIR}/ludraken)
  file(RELATIVE_PATH LUDRAKEN_CONFIG_FILE ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ludraken/ludraken.conf)
else()
  set(LUDRAKEN_CONFIG_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ludraken)
  set(LUDRAKEN_CONFIG_FILE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ludraken/ludraken.conf)
endif()

# The launcher, with the version and the configuration file's place.
configure_file(${PROJECT_SOURCE_DIR}/packaging/ludraken-terminal.in
               ${PROJECT_BINARY_DIR}/ludraken-terminal
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
               GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# share/ludraken: the files `ludraken-data init` writes into an installation
# (form, language and help files as this build made them, dictionaries),
# collected by running it on a scratch root and keeping the program's part.
set(LUDRAKEN_SHARE_STAGE ${PROJECT_BINARY_DIR}/share-ludraken)
add_custom_command(
  OUTPUT ${LUDRAKEN_SHARE_STAGE}.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LUDRAKEN_SHARE_STAGE}
  COMMAND ludraken-data init ${LUDRAKEN_SHARE_STAGE}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${LUDRAKEN_SHARE_STAGE}/DADES
          ${LUDRAKEN_SHARE_STAGE}/Vesk.ini
  COMMAND ${CMAKE_COMMAND} -E touch ${LUDRAKEN_SHARE_STAGE}.stamp
  DEPENDS ludraken-data
  COMMENT "Collecting the program's files for share/ludraken"
  VERBATIM)

# The manual pages, gzipped as Debian wants them (-9, no name or time).
file(GLOB LUDRAKEN_MAN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/man/*.1)
set(LUDRAKEN_MAN_PAGES "")
foreach(source ${LUDRAKEN_MAN_SOURCES})
  get_filename_component(name ${source} NAME)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" ${source} ${page}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND LUDRAKEN_MAN_PAGES ${page})
endforeach()

# The Debian changelog of this version.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND sh -c "gzip -9nc < \"$0\" > \"$1\"" ${PROJECT_BINARY_DIR}/changelog
          ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog
  VERBATIM)

# Everything the install rules take from the build: `cmake --build --target
# ludraken-install-files` builds it without the tests (the package preset
# installs without building `all`).
add_custom_target(ludraken-install-files ALL
  DEPENDS ${LUDRAKEN_SHARE_STAGE}.stamp ${LUDRAKEN_MAN_PAGES} ${PROJECT_BINARY_DIR}/changelog.gz)
add_dependencies(ludraken-install-files ludraken ludraken-data ludraken-helpc)

install(TARGETS ludraken ludraken-data ludraken-helpc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${PROJECT_BINARY_DIR}/ludraken-terminal DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${LUDRAKEN_SHARE_STAGE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ludraken)
install(FILES ${LUDRAKEN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/ludraken-data
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/ludraken.conf DESTINATION ${LUDRAKEN_CONFIG_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides RENAME ludraken
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

# The Debian package: ludraken_<version>_<architecture>.deb in the build
# directory, its library dependencies computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ludraken)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ludraken developers")
set(LUDRAKEN_MAINTAINER "ludraken developers <ludraken@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(CPACK_PACKAGE_CONTACT ${LUDRAKEN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${LUDRAKEN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "estate receipts enquiry for a property-management office")
# The summary is the synopsis; CPack puts it in front of this extended text.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "An operator types an estate's code on a terminal form and sees the estate's
pending and returned collection receipts, paged, with their total, in
Catalan, Spanish, Galician or Aranese Occitan. It carries the suite's
calendar, calculator, help viewer and estates look-up.
.
ludraken-data sets up an installation, loads its data from CSV files and
prints an estate's receipts report; ludraken-terminal runs the program for
each of an office's users in a terminal directory of their own.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load SQLite when they open their first data file, and the
# PostgreSQL client library only for a data server, so dpkg-shlibdeps sees
# neither. SQLite is needed by every installation (3.20 brought the
# persistent statements the engine prepares); the client library only by
# installations on a server. dpkg-shlibdeps adds what it finds to Depends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsqlite3-0 (>= 3.20)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpq5")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "wl-clipboard | xclip | xsel, bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package installs where this build installs: configure with
# CMAKE_INSTALL_PREFIX=/usr (the package preset does).
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(IS_ABSOLUTE ${LUDRAKEN_CONFIG_DIR})
  set(LUDRAKEN_CONFFILE ${LUDRAKEN_CONFIG_DIR}/ludraken.conf)
else()
  set(LUDRAKEN_CONFFILE ${CMAKE_INSTALL_PREFIX}/${LUDRAKEN_CONFIG_DIR}/ludraken.conf)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/conffiles.in ${PROJECT_BINARY_DIR}/conffiles @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/conffiles)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
