# Run by CTest with cmake -P; see CMakeLists.txt beside it for the variables.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

# The host prints the document it read back from the file it wrote.
function(expect_host_output out)
  foreach(line "version 7, 2 factory parts" "  * CAP_100N_A subseries 'X7R'"
               "  * DIODE_1_STD subseries 'NoSeries' obsolete")
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the host did not print \"${line}\":\n${out}")
    endif()
  endforeach()
endfunction()

separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
set(EXE)
if(WINDOWS)
  set(EXE .exe)
endif()
if(WINDOWS)
  # The DLL beside the tool, its import library for hosts that link it.
  set(binaries bin/varez.dll bin/varez.exe ${LIBDIR}/libvarez.dll.a)
  if(IMPORT_LIB)
    # For Microsoft's linker, made from the C interface's varez.def.
    list(APPEND binaries ${LIBDIR}/varez.lib)
  endif()
else()
  set(binaries ${LIBDIR}/libvarez.so ${LIBDIR}/libvarez.so.1 bin/varez)
endif()
foreach(installed include/varez/document.h include/varez/keys.h include/varez/varez_c.h
                  include/varez/cwrap.hpp
                  include/varez/outside/vorridezo.h ${binaries}
                  ${LIBDIR}/cmake/varez/varezConfig.cmake
                  ${LIBDIR}/cmake/varez/varezConfigVersion.cmake ${LIBDIR}/pkgconfig/varez.pc
                  share/man/man1/varez.1 share/bash-completion/completions/varez
                  share/zsh/site-functions/_varez)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()
find_program(READELF readelf)
if(READELF AND NOT WINDOWS)
  run(COMMAND ${READELF} -d ${prefix}/${LIBDIR}/libvarez.so OUTPUT dynamic)
  if(NOT dynamic MATCHES "SONAME[^\n]*libvarez\\.so\\.1")
    message(FATAL_ERROR "libvarez.so carries no SONAME libvarez.so.1:\n${dynamic}")
  endif()
endif()

# The CMake package: find_package(varez) and varez::varez.
set(toolchain)
if(TOOLCHAIN)
  # A cross toolchain looks for packages under its own root only: the
  # package is named by its folder.
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dvarez_DIR=${prefix}/${LIBDIR}/cmake/varez)
endif()
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/host -B ${WORK_DIR}/cmake-host
            -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} ${toolchain}
            "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-host)
if(WINDOWS)
  # Windows finds a program's DLLs beside it.
  file(COPY ${prefix}/bin/varez.dll DESTINATION ${WORK_DIR}/cmake-host)
endif()
run_program(${WORK_DIR}/cmake-host/varez_example_host${EXE} ARGS ${HOST_PATH}${WORK_DIR}/cmake.map
            OUTPUT out)
expect_host_output("${out}")

# pkg-config: the flags that varez.pc gives, nothing else.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(COMMAND ${PKG_CONFIG} --cflags --libs varez OUTPUT pc_flags)
run(COMMAND ${PKG_CONFIG} --variable=libdir varez OUTPUT pc_libdir)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
string(STRIP "${pc_libdir}" pc_libdir)
if(WINDOWS)
  # The build links its runtime statically (-static): the import library of
  # varez.dll is taken in dynamic mode all the same.
  set(pc_flags -Wl,-Bdynamic ${pc_flags} -Wl,-Bstatic)
  set(pc_host ${WORK_DIR}/pc-host/varez_example_host.exe)
  file(MAKE_DIRECTORY ${WORK_DIR}/pc-host)
  file(COPY ${prefix}/bin/varez.dll DESTINATION ${WORK_DIR}/pc-host)
  set(rpath)
else()
  set(pc_host ${WORK_DIR}/pc-host)
  set(rpath -Wl,-rpath,${pc_libdir})
endif()
run(COMMAND ${CXX} ${cxx_flags} -std=c++11 ${SOURCE_DIR}/examples/host/main.cpp
            ${pc_flags} ${link_flags} ${rpath} -o ${pc_host})
run_program(${pc_host} ARGS ${HOST_PATH}${WORK_DIR}/pc.map OUTPUT out)
expect_host_output("${out}")

if(WINDOWS)
# The host of README.md, built with the pkg-config line alone. On Windows it
# finds varez.dll beside it, as the installed tool does.
run(COMMAND ${CXX} ${cxx_flags} -std=c++11 ${SOURCE_DIR}/examples/host/select.cpp
            ${pc_flags} ${link_flags} -o ${WORK_DIR}/pc-host/select-host.exe)
configure_file(${SOURCE_DIR}/examples/board.map ${WORK_DIR}/select.map COPYONLY)
set(ENV{VAREZ_KEY_FILE} ${HOST_PATH}${SOURCE_DIR}/examples/example.keys)
run_program(${prefix}/bin/varez.exe ARGS encrypt ${HOST_PATH}${WORK_DIR}/select.map)
run_program(${WORK_DIR}/pc-host/select-host.exe ARGS ${HOST_PATH}${WORK_DIR}/select.map
            OUTPUT out)
if(NOT out MATCHES "DIODE_1: 1 candidates, none selected")
  message(FATAL_ERROR "the README host printed:\n${out}")
endif()
run_program(${prefix}/bin/varez.exe ARGS check ${HOST_PATH}${WORK_DIR}/select.map OUTPUT out)
if(NOT out MATCHES "form: encrypted with key example-do-not-use" OR NOT out MATCHES "version: 8")
  message(FATAL_ERROR "the README host did not keep the file's form:\n${out}")
endif()
else()
# The host of README.md, built with the pkg-config line alone: without a
# run path it does not start; with LD_LIBRARY_PATH, as the README says, it
# does, and changes an encrypted file in place in its own form.
run(COMMAND ${CXX} ${cxx_flags} -std=c++11 ${SOURCE_DIR}/examples/host/select.cpp
            ${pc_flags} ${link_flags} -o ${WORK_DIR}/select-host)
configure_file(${SOURCE_DIR}/examples/board.map ${WORK_DIR}/select.map COPYONLY)
set(ENV{VAREZ_KEY_FILE} ${SOURCE_DIR}/examples/example.keys)
run(COMMAND ${prefix}/bin/varez encrypt ${WORK_DIR}/select.map)
execute_process(COMMAND ${WORK_DIR}/select-host ${WORK_DIR}/select.map
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(STATUS "a libvarez.so.1 is installed system-wide; the host started without a run path")
elseif(NOT err MATCHES "libvarez\\.so\\.1: cannot open shared object file")
  message(FATAL_ERROR "the host failed otherwise than the README says (${status}):\n${out}${err}")
endif()
run(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${pc_libdir}
            ${WORK_DIR}/select-host ${WORK_DIR}/select.map OUTPUT out)
if(NOT out MATCHES "DIODE_1: 1 candidates, none selected")
  message(FATAL_ERROR "the README host printed:\n${out}")
endif()
run(COMMAND ${prefix}/bin/varez check ${WORK_DIR}/select.map OUTPUT out)
if(NOT out MATCHES "form: encrypted with key example-do-not-use" OR NOT out MATCHES "version: 8")
  message(FATAL_ERROR "the README host did not keep the file's form:\n${out}")
endif()
endif()
unset(ENV{VAREZ_KEY_FILE})

# The installed tool finds the installed library.
run_program(${prefix}/bin/varez${EXE} ARGS check ${HOST_PATH}${SOURCE_DIR}/examples/board.map
            OUTPUT out)
if(NOT out MATCHES "factory parts: 2")
  message(FATAL_ERROR "the installed tool printed:\n${out}")
endif()
