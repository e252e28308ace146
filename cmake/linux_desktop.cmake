# The window's place on a Linux desktop, named by its desktop id: the entry
# that starts it and opens .zuv files with it, the MIME type that makes
# .zuv files known by name and content, its icons, and its AppStream
# metadata for software centres.
set(zuv_desktop_sources ${PROJECT_SOURCE_DIR}/app/linux)
set(zuv_desktop_files ${CMAKE_BINARY_DIR}/linux)
configure_file(${zuv_desktop_sources}/zuv.desktop.in ${zuv_desktop_files}/${ZUV_APP_ID}.desktop @ONLY)
configure_file(${zuv_desktop_sources}/zuv-mime.xml.in ${zuv_desktop_files}/${ZUV_APP_ID}.xml @ONLY)
configure_file(${zuv_desktop_sources}/zuv.metainfo.xml.in
               ${zuv_desktop_files}/${ZUV_APP_ID}.metainfo.xml @ONLY)
install(FILES ${zuv_desktop_files}/${ZUV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${zuv_desktop_files}/${ZUV_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages)
install(FILES ${zuv_desktop_files}/${ZUV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

# Icon themes look only in the folders their index names, so the rendered
# sizes hicolor has no folder for (20 and 40 px, for Windows) stay out.
set(zuv_hicolor_sizes 16 22 24 32 36 48 64 72 96 128 192 256 512)
get_target_property(zuv_png_folder zuv_icon_files ZUV_PNG_FOLDER)
get_target_property(zuv_icon_sizes zuv_icon_files ZUV_SIZES)
set(zuv_hicolor ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
foreach(size IN LISTS zuv_icon_sizes)
  if(size IN_LIST zuv_hicolor_sizes)
    install(FILES ${zuv_png_folder}/zuv-${size}.png DESTINATION ${zuv_hicolor}/${size}x${size}/apps
            RENAME ${ZUV_APP_ID}.png)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/app/icon/zuv.svg DESTINATION ${zuv_hicolor}/scalable/apps
        RENAME ${ZUV_APP_ID}.svg)
