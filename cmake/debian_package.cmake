# The DEBs CPack makes beside the TGZ, one per install component: the
# programs' package (the window, zuv-restore, their desktop files, icons and
# manual page) and, where the library is installed, its -dev package (the
# headers, the static library, the CMake package and the pkg-config file).
# Here: their control fields, the dependencies dpkg-shlibdeps finds in the
# programs, the strip a Debian package gets, and the copyright and the
# changelogs every package must carry.
set(ZUV_DEV_PACKAGE libzuv-dev)
# The project has no mail address of its own, so the default is one that
# can reach no one (RFC 2606); whoever ships the packages names themselves.
set(ZUV_DEB_MAINTAINER "${ZUV_VENDOR} <maintainers@zuv-decompressor.invalid>"
    CACHE STRING "The Maintainer field of the DEBs")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUV_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${ZUV_PACKAGE})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "restore a file from a ZUV archive
ZUV Decompressor restores an executable from a .zuv archive: a window and
the console program zuv-restore. Every chunk is checked against the SHA-256
prefix stored with it before the output is put in place, so a broken
archive never touches a file that already stands at the output path.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${ZUV_DEV_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# What find_package(zuv) and `pkg-config --static zuv` look for.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "zlib1g-dev, liblzma-dev, libdeflate-dev, libssl-dev")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "ZUV archive decoder library - development files
The decoder of ZUV Decompressor as a static C++ library with a C++17
interface: it restores a file from a .zuv archive, checking every chunk
against the SHA-256 prefix stored with it. This package holds the headers,
the static library, a CMake package (find_package(zuv)) and a pkg-config
file.")

set(CPACK_ZUV_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_strip.cmake)

# The Debian changelog a package must carry, made from the version and
# CHANGELOG.md's date.
execute_process(COMMAND date -u -R -d "${ZUV_RELEASE_DATE}" OUTPUT_VARIABLE zuv_release_rfc2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(zuv_debian_changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian)
file(WRITE ${zuv_debian_changelog}
     "${ZUV_PACKAGE} (${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}; changelog.gz beside this file says what it changed.\n\n"
     " -- ${ZUV_DEB_MAINTAINER}  ${zuv_release_rfc2822}\n")

# Compresses `source` to `name`.gz in the build, with no name or time in its
# gzip header, so each build gives the same bytes.
function(zuv_gzip source name)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${CMAKE_BINARY_DIR}/doc/${name}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()
zuv_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog)
zuv_gzip(${zuv_debian_changelog} changelog.Debian)

# Installs, in component `component`, what package `package` carries
# besides its own files: the copyright (Debian's name for it) and both
# changelogs (the upstream one under Debian's name for it) in its documents
# folder, and its lintian overrides.
function(zuv_install_debian_files package component)
  set(folder ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${folder} RENAME copyright
          COMPONENT ${component})
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz
          DESTINATION ${folder} COMPONENT ${component})
  # The packages are built here, not uploaded to Debian, so no bug asks for
  # them: the changelog's first entry has none to close.
  set(overrides ${CMAKE_BINARY_DIR}/debian/${package})
  file(WRITE ${overrides} "# Built from its own repository, not uploaded to Debian: no ITP bug.\n"
                          "${package}: initial-upload-closes-no-bugs\n")
  install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          COMPONENT ${component})
endfunction()
