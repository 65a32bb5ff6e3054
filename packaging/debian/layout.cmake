# Run by CPack once the components are installed into their staging folders
# (CPACK_PRE_BUILD_SCRIPTS), before the packages are made from them. For the
# Debian packages it lays each folder out as Debian wants it:
#  - usr/share/doc/PACKAGE/copyright and changelog.gz in every package (the
#    copyright file holds the licence, so LICENSE itself goes);
#  - the manual page compressed (gzip -9n: no name, no time stamp);
#  - zsh's completion in the folder for packaged completions.
# Other generators leave the tree as installed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

find_program(VAREZ_GZIP gzip REQUIRED)

# varez_gzip(FILE): FILE.gz in its place, compressed as Debian asks.
function(varez_gzip file)
  execute_process(COMMAND ${VAREZ_GZIP} -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed (${status})")
  endif()
endfunction()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(root ${CPACK_TEMPORARY_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  set(doc ${root}/share/doc/${package})
  file(MAKE_DIRECTORY ${doc})
  file(REMOVE ${doc}/LICENSE)
  file(COPY ${CPACK_VAREZ_DEBIAN_DIR}/copyright ${CPACK_VAREZ_DEBIAN_DIR}/changelog
       DESTINATION ${doc} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  varez_gzip(${doc}/changelog)

  file(GLOB pages ${root}/share/man/man*/*.[1-9])
  foreach(page IN LISTS pages)
    varez_gzip(${page})
  endforeach()

  set(zsh ${root}/share/zsh)
  if(EXISTS ${zsh}/site-functions)
    file(MAKE_DIRECTORY ${zsh}/vendor-completions)
    file(GLOB completions ${zsh}/site-functions/*)
    foreach(completion IN LISTS completions)
      get_filename_component(name ${completion} NAME)
      file(RENAME ${completion} ${zsh}/vendor-completions/${name})
    endforeach()
    file(REMOVE_RECURSE ${zsh}/site-functions)
  endif()
endforeach()

# The tool links the library of the package beside it: dpkg-shlibdeps finds
# it in that package's folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CPACK_TEMPORARY_DIRECTORY}/runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VAREZ_LIBDIR})
