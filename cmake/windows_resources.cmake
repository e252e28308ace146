# Gives a Windows program its version resource, its icon and the application
# manifest (long paths, per-monitor DPI awareness, Windows 10 and later).
# MinGW's linker embeds only what the .rc names.
function(zuv_add_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(manifest ${PROJECT_SOURCE_DIR}/app/windows/zuv.manifest)
  get_target_property(icon zuv_icon_files ZUV_ICO)
  set(ZUV_RC_TARGET ${target})
  set(ZUV_RC_FILE_NAME ${target}.exe)
  set(ZUV_RC_DESCRIPTION "${description}")
  # The only icon, so Explorer shows it for the program and for the files
  # the installer ties to it (",0"); Qt takes the window's from this name.
  set(ZUV_RC_ICON "IDI_ICON1 ICON \"${icon}\"")
  # 1 and 24: the process manifest's id and RT_MANIFEST.
  set(ZUV_RC_MANIFEST "1 24 \"${manifest}\"")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/app/windows/version.rc.in ${rc} @ONLY)
  # windres reports no dependencies: the icon is rendered first and a new
  # one rebuilds the resources.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon})
  add_dependencies(${target} zuv_icon_files)
  target_sources(${target} PRIVATE ${rc})
endfunction()
