# The dependencies of a cross-build, made from what the Linux machine has:
#  - GoogleTest and GoogleMock compiled for the target from Debian's sources
#    (/usr/src/googletest), as GTest::gtest, GTest::gtest_main, GTest::gmock;
#  - CLI11 and nlohmann-json, which are header-only, from their Debian
#    headers.
# Each is offered through a package configuration of its own under the build
# tree, so that the project's find_package calls find them unchanged. The
# header-only libraries' headers are reached through a folder that holds only
# them: putting /usr/include itself on the cross-compiler's path would mix the
# build machine's C library headers into the target's.
#
# Included by the toolchain file at the end of project(varez).

set(VAREZ_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build for the target")
set(VAREZ_HOST_INCLUDE_DIR /usr/include CACHE PATH
    "Where the header-only libraries' headers lie")

set(_varez_packages ${CMAKE_BINARY_DIR}/cross-packages)

if((NOT DEFINED VAREZ_BUILD_TESTS OR VAREZ_BUILD_TESTS) AND EXISTS ${VAREZ_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # GoogleTest's own warning flags are its business.
  add_subdirectory(${VAREZ_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(_lib gtest gtest_main gmock gmock_main)
    if(TARGET ${_lib} AND NOT TARGET GTest::${_lib})
      add_library(GTest::${_lib} ALIAS ${_lib})
    endif()
  endforeach()
  file(WRITE ${_varez_packages}/GTest/GTestConfig.cmake
       "# GoogleTest is built in this tree (cmake/cross-dependencies.cmake).\n")
  file(WRITE ${_varez_packages}/GTest/GTestConfigVersion.cmake
       "set(PACKAGE_VERSION 1.12.1)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(GTest_DIR ${_varez_packages}/GTest CACHE PATH "" FORCE)
endif()

# varez_header_only_package(PACKAGE TARGET VERSION_FILE HEADER_DIR...)
function(varez_header_only_package package target version_file)
  set(headers ${_varez_packages}/${package}/include)
  file(MAKE_DIRECTORY ${headers})
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${VAREZ_HOST_INCLUDE_DIR}/${dir} AND NOT EXISTS ${headers}/${dir})
      file(CREATE_LINK ${VAREZ_HOST_INCLUDE_DIR}/${dir} ${headers}/${dir} SYMBOLIC)
    endif()
  endforeach()
  file(WRITE ${_varez_packages}/${package}/${package}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES\n"
       "    INTERFACE_INCLUDE_DIRECTORIES \"${headers}\")\n"
       "endif()\n")
  if(EXISTS ${version_file})
    file(WRITE ${_varez_packages}/${package}/${package}ConfigVersion.cmake
         "include(\"${version_file}\")\n")
  endif()
  set(${package}_DIR ${_varez_packages}/${package} CACHE PATH "" FORCE)
endfunction()

varez_header_only_package(CLI11 CLI11::CLI11
  /usr/share/cmake/CLI11/CLI11ConfigVersion.cmake CLI)
varez_header_only_package(nlohmann_json nlohmann_json::nlohmann_json
  /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake nlohmann)
