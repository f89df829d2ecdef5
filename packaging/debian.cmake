# The Debian package: `cmake --build build --target package` makes
# orvella_<version>-<revision>_<arch>.deb from what `cmake --install` puts
# under /usr, with the man page, the copyright file, the Debian changelog and
# the lintian overrides beside it. It packs what is built (the program, as
# ./run.sh builds it) and builds nothing itself: the benchmark and the tests
# are no part of it.
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)

# Each Debian release has its own Exiv2, so each gets its own build, told
# apart by the revision (1.0.0-1~deb12u1, 1.0.0-1~deb13u1): both can share a
# repository, and an upgrade of the release upgrades the package too.
set(ORVELLA_DEBIAN_REVISION 1)
set(ORVELLA_DEBIAN_DISTRIBUTION unstable)
if(EXISTS /etc/os-release)
  file(STRINGS /etc/os-release _os_lines REGEX "^(ID|VERSION_ID|VERSION_CODENAME)=")
  set(_os_ID "")
  set(_os_VERSION_ID "")
  set(_os_VERSION_CODENAME "")
  foreach(_line IN LISTS _os_lines)
    if(_line MATCHES "^([A-Z_]+)=\"?([^\"]*)\"?$")
      set(_os_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(_os_ID STREQUAL "debian" AND _os_VERSION_ID MATCHES "^[0-9]+$" AND _os_VERSION_CODENAME)
    set(ORVELLA_DEBIAN_REVISION "1~deb${_os_VERSION_ID}u1")
    set(ORVELLA_DEBIAN_DISTRIBUTION "${_os_VERSION_CODENAME}")
  endif()
endif()
set(ORVELLA_DEBIAN_VERSION "${PROJECT_VERSION}-${ORVELLA_DEBIAN_REVISION}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)

# Debian wants man pages and changelogs compressed, reproducibly (no name or
# time in the gzip header). They are built with the program, so that
# `cmake --install` works wherever the program was built.
find_program(ORVELLA_GZIP gzip REQUIRED)
set(_docs "")
foreach(_pair "${PROJECT_SOURCE_DIR}/packaging/orvella.1|orvella.1.gz"
              "${PROJECT_BINARY_DIR}/packaging/changelog|changelog.Debian.gz")
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _source)
  list(GET _pair 1 _target)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${_target}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
      COMMAND ${ORVELLA_GZIP} -9 -n -c ${_source} > ${PROJECT_BINARY_DIR}/packaging/${_target}
      DEPENDS ${_source}
      VERBATIM)
  list(APPEND _docs ${PROJECT_BINARY_DIR}/packaging/${_target})
endforeach()
add_custom_target(orvella_docs ALL DEPENDS ${_docs})
add_dependencies(orvella orvella_docs)

install(FILES ${PROJECT_BINARY_DIR}/packaging/orvella.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvella)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvella)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvella)
set(CPACK_PACKAGE_VENDOR Vantorne)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vantorne <orvella@vantorne.com>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vantorne.com/orvella)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "browse photos and change their EXIF, IPTC and XMP metadata")
file(READ ${PROJECT_SOURCE_DIR}/packaging/description CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Built for one Debian release at a time (each has its own Exiv2), with a
# Debian revision: the changelog is then changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVELLA_DEBIAN_REVISION})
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
