# What `cmake --install` puts under the prefix: the public headers (the C
# interface and its C++ wrapper among them), the shared library with its
# SONAME link (on Windows the DLL, libvarez.dll.a and varez.lib), the varez
# tool, a CMake package (find_package(varez) giving varez::varez), a
# pkg-config file varez.pc, and the documentation.
#
# Three components, which the Debian packages follow (cmake/packaging.cmake):
# runtime (the shared library), development (what a host is built with) and
# tool (the varez tool, its manual page, completions and the documentation).
include(CMakePackageConfigHelpers)

set(VAREZ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/varez)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/varez
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development
        FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

install(TARGETS varez EXPORT varezTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
                COMPONENT runtime NAMELINK_COMPONENT development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET varez_import_lib)
  # varez.lib, for Microsoft's linker, beside libvarez.dll.a.
  install(FILES ${VAREZ_IMPORT_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

if(TARGET varez_cli)
  install(TARGETS varez_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT tool)
endif()

# README.md, LICENSE and docs/: at the top of a Windows installation (where
# README.md's links into docs/ hold), in share/doc/varez elsewhere.
if(WIN32)
  set(VAREZ_DOC_DIR .)
else()
  set(VAREZ_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${VAREZ_DOC_DIR} COMPONENT tool)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${VAREZ_DOC_DIR}/docs
        COMPONENT tool FILES_MATCHING PATTERN "*.md")

install(EXPORT varezTargets NAMESPACE varez:: FILE varezTargets.cmake
        DESTINATION ${VAREZ_CMAKE_DIR} COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/varezConfig.cmake.in
  ${PROJECT_BINARY_DIR}/varezConfig.cmake
  INSTALL_DESTINATION ${VAREZ_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/varezConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/varezConfig.cmake
              ${PROJECT_BINARY_DIR}/varezConfigVersion.cmake
        DESTINATION ${VAREZ_CMAKE_DIR} COMPONENT development)

# varez.pc finds the prefix from its own place, so that the installed tree
# can be moved (and installed with `cmake --install --prefix`).
set(VAREZ_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH VAREZ_PC_TO_PREFIX /prefix/${VAREZ_PC_DIR} /prefix)
string(REGEX REPLACE "/$" "" VAREZ_PC_TO_PREFIX "${VAREZ_PC_TO_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(VAREZ_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(VAREZ_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/varez.pc.in
               ${PROJECT_BINARY_DIR}/varez.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varez.pc
        DESTINATION ${VAREZ_PC_DIR} COMPONENT development)
