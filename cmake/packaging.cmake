# Release packages, made by CPack from what `cmake --install` puts in place
# (cmake/install.cmake); `cmake --build BUILD --target package` or
# `cpack --config BUILD/CPackConfig.cmake -G GENERATOR` makes them.
#
#  - Windows (the cross-build): varez-VERSION-win32.zip, the installation
#    tree in one folder, and varez-VERSION-win32-setup.exe, an NSIS installer
#    (packaging/nsis/) for the user or the machine, with an optional PATH
#    entry and an uninstaller.
#  - Linux: Debian packages, one per component: libvarez1 (runtime),
#    libvarez-dev (development) and varez (tool), laid out as Debian wants
#    them by packaging/debian/layout.cmake.
#
# Every package carries stripped binaries and a SHA-256 file beside it.

set(VAREZ_PACKAGE_CONTACT "The VAREZ developers <varez@example.invalid>" CACHE STRING
    "Who answers for the packages: the Maintainer of the Debian packages, the installer's publisher contact")

set(CPACK_PACKAGE_NAME varez)
set(CPACK_PACKAGE_VENDOR "The VAREZ developers")
set(CPACK_PACKAGE_CONTACT "${VAREZ_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Part mapping library and tool: factory parts, library parts, mapping files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
# What each generator needs beyond these settings, read when it runs.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/generators.cmake)

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_GENERATOR ZIP NSIS)
  # One tree: the zip and the installer carry every component.
  set(CPACK_MONOLITHIC_INSTALL ON)
  # The installer's script (packaging/nsis/NSIS.template.in) and what it is
  # told: the folder it installs into under the user's or the machine's
  # programs folder, the key it registers under, and the helper that edits
  # PATH.
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/nsis)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY varez)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY varez)
  set(CPACK_NSIS_DISPLAY_NAME "VAREZ ${PROJECT_VERSION}")
  set(CPACK_NSIS_PACKAGE_NAME "VAREZ ${PROJECT_VERSION}")
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  set(CPACK_VAREZ_PATH_ENTRY_NSH ${PROJECT_BINARY_DIR}/packaging/path-entry.nsh)
  get_property(CPACK_VAREZ_MULTI_CONFIG GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tool)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VAREZ_PACKAGE_CONTACT}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SOURCE varez)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  set(varez_runtime_package libvarez${PROJECT_VERSION_MAJOR})
  set(varez_same_runtime "${varez_runtime_package} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${varez_runtime_package})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  # dpkg runs ldconfig through its trigger (CPack's postinst and postrm
  # call it as well, which lintian warns of).
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
  string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "part mapping library\n"
    "VAREZ keeps a part mapping for electronics design: for every factory part\n"
    "the library parts that may stand for it, and which one is selected. It\n"
    "reads and writes mapping files, plain or encrypted with AES-128-CBC, and\n"
    "keeps a backup while it overwrites one.\n"
    "\n"
    "This package holds the shared library.")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvarez-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${varez_same_runtime}")
  string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "part mapping library - development files\n"
    "VAREZ keeps a part mapping for electronics design: for every factory part\n"
    "the library parts that may stand for it, and which one is selected.\n"
    "\n"
    "This package holds the C++ and C headers, the CMake package\n"
    "(find_package(varez)) and the pkg-config file for building hosts.")
  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME varez)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  # The library comes from the package beside it, which dpkg-shlibdeps
  # cannot know yet; the C and C++ runtimes it finds itself.
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${varez_same_runtime}")
  string(CONCAT CPACK_COMPONENT_TOOL_DESCRIPTION
    "look into, check, change and encrypt part mapping files\n"
    "The varez tool shows, checks, selects, edits, diffs, imports and exports\n"
    "the part mapping files of the VAREZ library, and encrypts, decrypts and\n"
    "re-keys them; it writes a file back only whole, keeping a backup while it\n"
    "does.\n"
    "\n"
    "This package holds the tool, its manual page, bash and zsh completion and\n"
    "the documentation.")

  # Debian's layout on top of the installed tree: copyright and changelog per
  # package, the manual page compressed, zsh's completion folder.
  string(TIMESTAMP VAREZ_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(VAREZ_DEBIAN_DIR ${PROJECT_BINARY_DIR}/packaging/debian)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${VAREZ_DEBIAN_DIR}/changelog @ONLY)
  # The copyright file takes the holder and the licence's terms from LICENSE;
  # there a blank line of the terms is a lone "." and every line is indented.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE VAREZ_LICENSE_TEXT)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${VAREZ_LICENSE_TEXT}")
  set(VAREZ_COPYRIGHT "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n(Permission )" "\\1" VAREZ_LICENSE_TEXT "${VAREZ_LICENSE_TEXT}")
  string(REGEX REPLACE "\n+$" "" VAREZ_LICENSE_TEXT "${VAREZ_LICENSE_TEXT}")
  string(REGEX REPLACE "\n\n" "\n.\n" VAREZ_LICENSE_TEXT "${VAREZ_LICENSE_TEXT}")
  string(REGEX REPLACE "\n" "\n " VAREZ_LICENSE_TEXT "${VAREZ_LICENSE_TEXT}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
                 ${VAREZ_DEBIAN_DIR}/copyright @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian/layout.cmake)
  set(CPACK_VAREZ_DEBIAN_DIR ${VAREZ_DEBIAN_DIR})
  set(CPACK_VAREZ_LIBDIR ${CMAKE_INSTALL_LIBDIR})
endif()

include(CPack)
