# What the programs and packages say of themselves, beside project()'s
# version: who makes it, the copyright line (LICENSE's own), the desktop id,
# and the release date, which is the newest entry of CHANGELOG.md and must be
# the entry of this version.
set(ZUV_VENDOR "The ZUV Decompressor developers")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE ZUV_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
# The reverse-DNS id of the desktop entry, the MIME package and the AppStream
# component.
set(ZUV_APP_ID org.zuvdecompressor.ZUVDecompressor)

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md zuv_newest_release REGEX "^## " LIMIT_COUNT 1)
if(NOT zuv_newest_release MATCHES "^## ([0-9.]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$"
   OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md must open with \"## ${PROJECT_VERSION} (YYYY-MM-DD)\", "
                      "the entry of this version; it opens with \"${zuv_newest_release}\".")
endif()
set(ZUV_RELEASE_DATE ${CMAKE_MATCH_2})
# A new entry or copyright line configures the build again.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
