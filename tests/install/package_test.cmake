# Run by CTest with cmake -P; see CMakeLists.txt beside it for the variables.
# Makes the release packages of one CPack generator (ZIP: the Windows zip,
# DEB: the Debian packages) from the build and holds them to the installed
# tree: every installed file is in a package (in the form that package
# gives it) and nothing else is; each package holds what it is for, carries
# stripped binaries that run, and its checksum file matches.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

# The files and links of a folder, relative to it, sorted.
function(list_tree dir out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

function(expect_same_files what expected actual)
  list(SORT expected)
  list(SORT actual)
  if(NOT expected STREQUAL actual)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${actual})
    set(extra ${actual})
    list(REMOVE_ITEM extra ${expected})
    message(FATAL_ERROR "${what} differ from the installed tree:\n"
                        "  missing: ${missing}\n  not installed: ${extra}")
  endif()
endfunction()

function(expect_contains what list)
  foreach(item IN LISTS ARGN)
    if(NOT item IN_LIST list)
      message(FATAL_ERROR "${what} lacks ${item}:\n${list}")
    endif()
  endforeach()
endfunction()

function(expect_match what text regex)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what} does not match ${regex}:\n${text}")
  endif()
endfunction()

# The checksum file CPack writes beside a package names the package's
# SHA-256.
function(expect_checksum package)
  file(SHA256 ${package} sum)
  file(READ ${package}.sha256 recorded)
  get_filename_component(name ${package} NAME)
  expect_match("${name}.sha256" "${recorded}" "^${sum}  ${name}")
endfunction()

set(tree ${WORK_DIR}/tree)
set(packages ${WORK_DIR}/packages)
file(REMOVE_RECURSE ${WORK_DIR})
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${tree})
list_tree(${tree} installed)
run(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -G ${GENERATOR} -B ${packages})

if(GENERATOR STREQUAL "ZIP")
  # varez-VERSION-win32.zip: the installed tree in one folder of that name.
  set(name varez-${VERSION}-win32)
  set(zip ${packages}/${name}.zip)
  if(NOT EXISTS ${zip})
    file(GLOB made ${packages}/*.zip)
    message(FATAL_ERROR "no ${name}.zip; made: ${made}")
  endif()
  expect_checksum(${zip})
  set(unpacked ${WORK_DIR}/unpacked)
  file(MAKE_DIRECTORY ${unpacked})
  run(COMMAND ${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xf ${zip})
  list_tree(${unpacked}/${name} zipped)
  expect_same_files("the files of ${name}.zip" "${installed}" "${zipped}")
  set(required bin/varez.exe bin/varez.dll ${LIBDIR}/libvarez.dll.a include/varez/varez.h
               include/varez/varez_c.h include/varez/cwrap.hpp ${LIBDIR}/cmake/varez/varezConfig.cmake
               ${LIBDIR}/pkgconfig/varez.pc LICENSE README.md docs/windows.md docs/c-interface.md)
  if(IMPORT_LIB)
    list(APPEND required ${LIBDIR}/varez.lib)
  endif()
  expect_contains("${name}.zip" "${zipped}" ${required})
  # Stripped: no debugging sections in what ships.
  foreach(binary bin/varez.exe bin/varez.dll)
    run(COMMAND ${OBJDUMP} -h ${unpacked}/${name}/${binary} OUTPUT sections)
    if(sections MATCHES "\\.debug_")
      message(FATAL_ERROR "${binary} in ${name}.zip is not stripped:\n${sections}")
    endif()
  endforeach()
  # The tool runs from the unpacked folder, with the DLL beside it.
  run_program(${unpacked}/${name}/bin/varez.exe ARGS --version OUTPUT out)
  expect_match("varez.exe --version from ${name}.zip" "${out}" "${VERSION}")
  run_program(${unpacked}/${name}/bin/varez.exe
              ARGS check ${HOST_PATH}${SOURCE_DIR}/examples/board.map OUTPUT out)
  expect_match("varez.exe check from ${name}.zip" "${out}" "factory parts: 2")
  return()
endif()

# DEB: libvarez1 (the library), libvarez-dev (what hosts build with), varez
# (the tool and the documentation).
set(runtime libvarez${VERSION_MAJOR})
set(names ${runtime} libvarez-dev varez)
set(root ${WORK_DIR}/root)
set(packaged)
foreach(package IN LISTS names)
  file(GLOB deb ${packages}/${package}_${VERSION}_*.deb)
  list(LENGTH deb found)
  if(NOT found EQUAL 1)
    file(GLOB made ${packages}/*.deb)
    message(FATAL_ERROR "no single ${package}_${VERSION}_*.deb; made: ${made}")
  endif()
  set(deb_${package} ${deb})
  expect_checksum(${deb})
  file(MAKE_DIRECTORY ${root}/${package})
  run(COMMAND ${DPKG_DEB} -x ${deb} ${root}/${package})
  list_tree(${root}/${package} files_${package})
  list(APPEND packaged ${files_${package}})
  # Every package: its copyright (the licence) and changelog, Debian's way.
  expect_contains(${package} "${files_${package}}" usr/share/doc/${package}/copyright
                  usr/share/doc/${package}/changelog.gz)
  run(COMMAND ${DPKG_DEB} -f ${deb} Version OUTPUT version)
  expect_match("the version of ${package}" "${version}" "^${VERSION}\n$")
endforeach()

# The installed tree under /usr, as the packages lay it out: the manual page
# compressed, zsh's completion where packaged completions go, the licence
# in the copyright files.
set(expected)
foreach(file IN LISTS installed)
  if(file MATCHES "^share/doc/varez/LICENSE$")
    continue()
  endif()
  string(REGEX REPLACE "^(share/man/man[1-9]/.*\\.[1-9])$" "\\1.gz" file "${file}")
  string(REGEX REPLACE "^share/zsh/site-functions/" "share/zsh/vendor-completions/" file "${file}")
  list(APPEND expected usr/${file})
endforeach()
foreach(package IN LISTS names)
  list(APPEND expected usr/share/doc/${package}/copyright usr/share/doc/${package}/changelog.gz)
endforeach()
expect_same_files("the files of the Debian packages" "${expected}" "${packaged}")

expect_contains(${runtime} "${files_${runtime}}" usr/${LIBDIR}/libvarez.so.${VERSION_MAJOR}
                usr/${LIBDIR}/libvarez.so.${VERSION})
expect_contains(libvarez-dev "${files_libvarez-dev}" usr/${LIBDIR}/libvarez.so
                usr/include/varez/varez.h usr/include/varez/varez_c.h usr/include/varez/cwrap.hpp
                usr/${LIBDIR}/cmake/varez/varezConfig.cmake usr/${LIBDIR}/pkgconfig/varez.pc)
expect_contains(varez "${files_varez}" usr/bin/varez usr/share/man/man1/varez.1.gz
                usr/share/bash-completion/completions/varez usr/share/zsh/vendor-completions/_varez
                usr/share/doc/varez/README.md usr/share/doc/varez/docs/tool.md)

# The library's package says which package gives libvarez.so.1 (shlibs) and
# has dpkg run ldconfig; the others depend on exactly its version; the C and
# C++ runtimes and OpenSSL come from dpkg-shlibdeps.
run(COMMAND ${DPKG_DEB} -e ${deb_${runtime}} ${WORK_DIR}/control)
file(READ ${WORK_DIR}/control/shlibs shlibs)
expect_match("the shlibs of ${runtime}" "${shlibs}"
             "^libvarez ${VERSION_MAJOR} ${runtime} \\(>= ${VERSION}\\)")
file(READ ${WORK_DIR}/control/triggers triggers)
expect_match("the triggers of ${runtime}" "${triggers}" "activate-noawait ldconfig")
run(COMMAND ${DPKG_DEB} -f ${deb_${runtime}} Depends OUTPUT depends)
expect_match("what ${runtime} depends on" "${depends}" "libssl3.*libstdc\\+\\+6")
foreach(package libvarez-dev varez)
  run(COMMAND ${DPKG_DEB} -f ${deb_${package}} Depends OUTPUT depends)
  expect_match("what ${package} depends on" "${depends}" "${runtime} \\(= ${VERSION}\\)")
endforeach()

# The manual page is the one of the sources.
file(READ ${SOURCE_DIR}/docs/varez.1 page)
run(COMMAND gzip -cd ${root}/varez/usr/share/man/man1/varez.1.gz OUTPUT packaged_page)
if(NOT page STREQUAL packaged_page)
  message(FATAL_ERROR "usr/share/man/man1/varez.1.gz is not docs/varez.1")
endif()

# lintian finds no error (its warnings go to the test's log).
run(COMMAND ${LINTIAN} --fail-on error ${deb_${runtime}} ${deb_libvarez-dev} ${deb_varez}
    OUTPUT findings)
message(STATUS "lintian:\n${findings}")

# The packaged tool runs with the packaged library.
run(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${root}/${runtime}/usr/${LIBDIR}
            ${root}/varez/usr/bin/varez --version OUTPUT out)
expect_match("the packaged varez --version" "${out}" "${VERSION}")
run(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${root}/${runtime}/usr/${LIBDIR}
            ${root}/varez/usr/bin/varez check ${SOURCE_DIR}/examples/board.map OUTPUT out)
expect_match("the packaged varez check" "${out}" "factory parts: 2")
