# The Debian package: `cmake --build build --target package` makes
# orvella_<version>-1_<arch>.deb from what `cmake --install` puts under /usr,
# with the man page, the copyright file and the Debian changelog beside it.

# Debian wants man pages and changelogs compressed, reproducibly (no name or
# time in the gzip header).
find_program(ORVELLA_GZIP gzip REQUIRED)
set(_docs "")
foreach(_pair "orvella.1|orvella.1.gz" "changelog|changelog.Debian.gz")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _source)
  list(GET _pair 1 _target)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${_target}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
      COMMAND ${ORVELLA_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/${_source}
              > ${PROJECT_BINARY_DIR}/packaging/${_target}
      DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${_source}
      VERBATIM)
  list(APPEND _docs ${PROJECT_BINARY_DIR}/packaging/${_target})
endforeach()
add_custom_target(orvella_docs ALL DEPENDS ${_docs})

install(FILES ${PROJECT_BINARY_DIR}/packaging/orvella.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvella)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvella)
set(CPACK_PACKAGE_VENDOR Vantorne)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantorne <orvella@vantorne.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browse photos and change their EXIF, IPTC and XMP metadata")
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Built for one Debian release at a time (each has its own Exiv2), with a
# Debian revision: the changelog is then changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages come from the program's links; the picture formats
# beyond JPEG and PNG (TIFF previews) are plugins nothing links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-image-formats-plugins)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
