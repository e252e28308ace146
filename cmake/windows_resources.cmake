# Gives a Windows program its version resource and the application manifest
# (long paths, per-monitor DPI awareness, Windows 10 and later). MinGW's
# linker embeds only what the .rc names.
function(zuv_add_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(manifest ${PROJECT_SOURCE_DIR}/app/windows/zuv.manifest)
  set(ZUV_RC_TARGET ${target})
  set(ZUV_RC_FILE_NAME ${target}.exe)
  set(ZUV_RC_DESCRIPTION "${description}")
  # 1 and 24: the process manifest's id and RT_MANIFEST.
  set(ZUV_RC_MANIFEST "1 24 \"${manifest}\"")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/app/windows/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
