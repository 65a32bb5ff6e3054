# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the
# installer's name tells it from the zip of the same tree.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
# A Debian package's synopsis is the first line of its component's
# description, not the summary they share.
if(CPACK_GENERATOR STREQUAL "DEB")
  unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
