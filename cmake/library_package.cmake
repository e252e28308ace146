# The decoder as a library for other projects: its public headers, the
# static library, a CMake package (find_package(zuv) gives zuv::decoder and
# finds what it links) with its version file, and a pkg-config file that
# names the libraries a static link needs; on Linux they make the -dev
# package (its own install component).
include(CMakePackageConfigHelpers)
set(zuv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zuv)

install(TARGETS zuv_decoder EXPORT zuv_targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/decoder/include/zuv/zuv.h
              ${PROJECT_SOURCE_DIR}/decoder/include/zuv/error.h
              ${PROJECT_SOURCE_DIR}/decoder/include/zuv/check.h
              ${PROJECT_SOURCE_DIR}/decoder/include/zuv/list.h
              ${PROJECT_SOURCE_DIR}/decoder/include/zuv/standard_output.h
              ${PROJECT_BINARY_DIR}/decoder/include/zuv/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zuv COMPONENT development)
install(EXPORT zuv_targets NAMESPACE zuv:: FILE zuvTargets.cmake DESTINATION ${zuv_cmake_dir}
        COMPONENT development)

# SHA-256 comes from OpenSSL but on Windows, where CNG gives it.
if(WIN32)
  set(ZUV_USES_OPENSSL OFF)
  set(ZUV_PC_REQUIRES "zlib liblzma libdeflate")
  set(ZUV_PC_LIBS -lbcrypt)
else()
  set(ZUV_USES_OPENSSL ON)
  set(ZUV_PC_REQUIRES "zlib liblzma libdeflate libcrypto")
  set(ZUV_PC_LIBS "")
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zuvConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/zuvConfig.cmake INSTALL_DESTINATION ${zuv_cmake_dir})
# Before 1.0, a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zuvConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zuvConfig.cmake ${PROJECT_BINARY_DIR}/zuvConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/Findlibdeflate.cmake
        DESTINATION ${zuv_cmake_dir} COMPONENT development)

# Relative to the file, so the tree may be installed under any prefix.
set(zuv_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
cmake_path(RELATIVE_PATH CMAKE_INSTALL_PREFIX BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}/${zuv_pc_dir}
           OUTPUT_VARIABLE ZUV_PC_TO_PREFIX)
configure_file(${PROJECT_SOURCE_DIR}/cmake/zuv.pc.in ${PROJECT_BINARY_DIR}/zuv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zuv.pc DESTINATION ${zuv_pc_dir} COMPONENT development)
if(NOT WIN32)
  zuv_install_debian_files(${ZUV_DEV_PACKAGE} development)
endif()
