# What `cmake --install` puts where, and the Debian package made from it by `cpack -G DEB`:
#   bin/kinmora, bin/kinmora-admin                 (src/app, src/admin)
#   share/kinmora/Reports/*.rpt                    the membership report files
#   share/applications/kinmora.desktop, share/metainfo/kinmora.metainfo.xml
#   share/icons/hicolor/{scalable,NxN}/apps/kinmora.{svg,png}
#   share/man/man1/*.1.gz, share/doc/kinmora/{copyright,changelog.gz}

set(KINMORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(KINMORA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/kinmora)
set(KINMORA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kinmora)

file(GLOB KINMORA_INSTALLED_REPORTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/reports/*.rpt)
install(FILES ${KINMORA_INSTALLED_REPORTS} DESTINATION ${KINMORA_SHARE_DIR}/Reports)

# A barcode picture shipped with the sources goes to the share folder; one beside the program
# still wins.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/search/barcode.bmp)
    install(FILES ${CMAKE_SOURCE_DIR}/src/search/barcode.bmp DESTINATION ${KINMORA_SHARE_DIR})
endif()

install(FILES ${KINMORA_PACKAGING_DIR}/kinmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KINMORA_PACKAGING_DIR}/kinmora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KINMORA_PACKAGING_DIR}/icons/kinmora.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${KINMORA_PACKAGING_DIR}/icons/kinmora-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kinmora.png)
endforeach()
install(FILES ${KINMORA_PACKAGING_DIR}/copyright DESTINATION ${KINMORA_DOC_DIR})

# Manual pages and the changelog are installed compressed, as Debian wants them (gzip -9n: no
# name or time stamp inside, so the package is the same from build to build).
find_program(KINMORA_GZIP gzip REQUIRED)
set(KINMORA_GZIPPED)
function(kinmora_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${KINMORA_GZIP} -9nc ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
    set(KINMORA_GZIPPED ${KINMORA_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
set(KINMORA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
foreach(page kinmora kinmora-admin)
    configure_file(${KINMORA_PACKAGING_DIR}/man/${page}.1.in ${KINMORA_PACKAGING_OUT}/${page}.1 @ONLY)
    kinmora_gzip(${KINMORA_PACKAGING_OUT}/${page}.1 ${KINMORA_PACKAGING_OUT}/${page}.1.gz)
    install(FILES ${KINMORA_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
kinmora_gzip(${KINMORA_PACKAGING_DIR}/changelog ${KINMORA_PACKAGING_OUT}/changelog.gz)
install(FILES ${KINMORA_PACKAGING_OUT}/changelog.gz DESTINATION ${KINMORA_DOC_DIR})
add_custom_target(kinmora_packaging_files ALL DEPENDS ${KINMORA_GZIPPED})

# The changelog names the version being packaged; a new version needs its entry.
file(STRINGS ${KINMORA_PACKAGING_DIR}/changelog KINMORA_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT KINMORA_CHANGELOG_TOP MATCHES "^kinmora \\(${PROJECT_VERSION}\\)")
    message(WARNING "packaging/changelog has no entry for version ${PROJECT_VERSION} at its top")
endif()

# The Debian package. Its dependencies on shared libraries (Qt 6, SQLite, libsodium, unixODBC...)
# are read from the programs by dpkg-shlibdeps. What the programs load only at run time cannot be
# found that way: Qt's ODBC driver and FreeTDS's ODBC driver (SQL Server), Qt's PostgreSQL
# driver and the Arial-metric fonts the windows and reports are laid out with are recommended
# here; the password dictionary is a dependency.
set(KINMORA_PACKAGE_MAINTAINER "Kinmora maintainers <kinmora@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_NAME kinmora)
set(CPACK_PACKAGE_VENDOR "Kinmora")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "membership cards and reports for a hospital's front desk")
# Debian shows the description as written: lines under 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kinmora is the program with which a hospital's front desk runs its patient\n"
    "membership card: a clerk finds a patient in the master patient file, gives\n"
    "him a card number, prints the membership card, takes membership applications,\n"
    "registers new patients and prints the membership reports.\n"
    "\n"
    "The records live in an embedded database on the workstation, or, for many\n"
    "desks, in one database on the hospital's PostgreSQL server, which kinmora-admin\n"
    "sets up, or in the hospital's SQL Server databases (ODBC and FreeTDS).")
set(CPACK_PACKAGE_CONTACT ${KINMORA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_INSTALL_DIRECTORY kinmora)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KINMORA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The password checks need cracklib's dictionary, which cracklib-runtime builds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "cracklib-runtime, libpwquality-common")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-odbc, tdsodbc, libqt6sql6-psql, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
