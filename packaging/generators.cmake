# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the
# installer's name tells it from the zip of the same tree.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
  # The PATH helper of the configuration being packaged (packaging/CMakeLists.txt).
  if(CPACK_VAREZ_MULTI_CONFIG)
    string(REPLACE "path-entry.nsh" "path-entry-${CPACK_BUILD_CONFIG}.nsh"
           CPACK_VAREZ_PATH_ENTRY_NSH "${CPACK_VAREZ_PATH_ENTRY_NSH}")
  endif()
endif()
# A Debian package's synopsis is the first line of its component's
# description, not the summary they share.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
