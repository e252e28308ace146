# The DEB that CPack makes beside the TGZ: its control fields, the
# dependencies dpkg-shlibdeps finds in the programs, and the Debian changelog
# a package must carry, made from the version and CHANGELOG.md's date.
set(ZUV_DEB_MAINTAINER "${ZUV_VENDOR} <maintainers@zuvdecompressor.org>"
    CACHE STRING "The Maintainer field of the DEB")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZUV_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "restore a file from a ZUV archive")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZUV Decompressor restores an executable from a .zuv archive: a window and
the console program zuv-restore. Every chunk is checked against the SHA-256
prefix stored with it before the output is put in place, so a broken
archive never touches a file that already stands at the output path.")

execute_process(COMMAND date -u -R -d "${ZUV_RELEASE_DATE}" OUTPUT_VARIABLE zuv_release_rfc2822
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(zuv_debian_changelog ${CMAKE_BINARY_DIR}/debian/changelog.Debian)
file(WRITE ${zuv_debian_changelog}
     "${ZUV_PACKAGE} (${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}; changelog.gz beside this file says what it changed.\n\n"
     " -- ${ZUV_DEB_MAINTAINER}  ${zuv_release_rfc2822}\n")
zuv_install_gzipped(${zuv_debian_changelog} changelog.Debian)
