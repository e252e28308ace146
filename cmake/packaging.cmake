# What `cmake --install` and CPack ship: the programs, what they need at run
# time, the project's licence and the notices and licence texts of the
# libraries linked into them. On Windows the result is a folder (and a ZIP)
# that runs as it stands, its texts at the top where an unpacked ZIP shows
# them; elsewhere the texts go where the system keeps a package's documents.
include(GNUInstallDirs)

set(ZUV_PACKAGE zuv-decompressor)
if(WIN32)
  set(zuv_licence_dir licenses)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION . RENAME THIRD-PARTY-NOTICES.txt)
else()
  set(zuv_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZUV_PACKAGE})
  set(zuv_licence_dir ${zuv_doc_dir}/licenses)
  install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION ${zuv_doc_dir})
  # Each DEB's copyright, changelogs and lintian overrides.
  include(debian_package)
  zuv_install_debian_files(${ZUV_PACKAGE} programs)
endif()

install(TARGETS zuv-restore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The Windows folder, ZIP and installer are for users of the programs.
if(WIN32)
  set(zuv_library_default OFF)
else()
  set(zuv_library_default ON)
endif()
option(ZUV_INSTALL_LIBRARY "Install the decoder as a library: headers, CMake package, pkg-config"
       ${zuv_library_default})
if(ZUV_INSTALL_LIBRARY)
  include(library_package)
endif()

if(ZUV_BUILD_APP)
  install(TARGETS zuv_decompressor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT WIN32)
    include(linux_desktop)
  endif()
  # Qt's targets are visible only where they were found.
  find_package(Qt6 REQUIRED COMPONENTS Core)
  get_target_property(zuv_qt_type Qt6::Core TYPE)
  if(WIN32 AND NOT zuv_qt_type STREQUAL STATIC_LIBRARY)
    # windeployqt: the Qt DLLs and the platform plugin beside the program. A
    # static Qt is inside the program already.
    qt_generate_deploy_app_script(TARGET zuv_decompressor OUTPUT_SCRIPT zuv_deploy_script
                                  NO_TRANSLATIONS NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${zuv_deploy_script})
  endif()
endif()

# Installs the licence of one shipped library as <licence dir>/<name>.txt: the
# copyright file Debian installed with it where there is one, else a short
# note naming the licence.
function(zuv_install_licence name debian_package licence)
  set(copyright /usr/share/doc/${debian_package}/copyright)
  if(EXISTS ${copyright})
    install(FILES ${copyright} DESTINATION ${zuv_licence_dir} RENAME ${name}.txt)
    return()
  endif()
  set(note ${CMAKE_BINARY_DIR}/licenses/${name}.txt)
  file(WRITE ${note} "${name} is distributed under the ${licence}.\n")
  install(FILES ${note} DESTINATION ${zuv_licence_dir})
endfunction()

if(MINGW)
  zuv_install_licence(zlib libz-mingw-w64-dev "zlib License")
  zuv_install_licence(libstdc++ gcc-mingw-w64-base
                      "GNU General Public License v3 with the GCC Runtime Library Exception")
  zuv_install_licence(mingw-w64-runtime mingw-w64-x86-64-dev
                      "Zope Public License 2.1 and MIT License (winpthreads)")
else()
  zuv_install_licence(zlib zlib1g "zlib License")
endif()
zuv_install_licence(liblzma liblzma5
                    "public domain (5.4 and earlier) or BSD Zero Clause License (later)")
zuv_install_licence(libdeflate libdeflate0 "MIT License")
if(NOT WIN32)
  zuv_install_licence(OpenSSL libssl3 "Apache License 2.0")
endif()
if(ZUV_BUILD_APP AND MINGW)
  # The Qt cross-built from Debian's source (scripts/build-windows-qt.sh)
  # keeps its licence texts beside it.
  cmake_path(SET zuv_qt_licences NORMALIZE "${Qt6_DIR}/../../../licenses/")
  install(DIRECTORY ${zuv_qt_licences} DESTINATION ${zuv_licence_dir}/Qt)
elseif(ZUV_BUILD_APP)
  zuv_install_licence(Qt libqt6core6 "GNU Lesser General Public License v3")
endif()

set(CPACK_PACKAGE_NAME ${ZUV_PACKAGE})
set(CPACK_PACKAGE_VENDOR "${ZUV_VENDOR}")
set(CPACK_PACKAGE_FILE_NAME ${ZUV_PACKAGE}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME})
# Symbols stay in the build; the package ships lean programs.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()
include(CPack)
