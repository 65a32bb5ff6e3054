# The Python package (python/varez): the build machine's interpreter, which
# the package's tests run with and whose site folder the package installs to,
# and the install rules.
#
# VAREZ_PYTHON: the interpreter. By default the first of Debian's
# /usr/bin/python3 and the python3 on the PATH that has pytest, else the
# first that exists. VAREZ_PYTHON_HAS_PYTEST says whether it has pytest.
#
# The package installs as the component "python": with VAREZ_INSTALL_PYTHON
# a plain `cmake --install` puts it in VAREZ_PYTHON_INSTALL_DIR under the
# prefix, with a copy of the shared library beside it, where the package
# looks first; without it, `cmake --install BUILD --component python` does.
option(VAREZ_INSTALL_PYTHON "Install the Python package varez with the library beside it" OFF)

set(VAREZ_PYTHON "" CACHE FILEPATH "Python 3 interpreter of the Python package's tests")
set(VAREZ_PYTHON_HAS_PYTEST OFF)
if(NOT CMAKE_CROSSCOMPILING)
  set(candidates)
  if(VAREZ_PYTHON)
    list(APPEND candidates ${VAREZ_PYTHON})
  else()
    find_program(VAREZ_DEBIAN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(VAREZ_PATH_PYTHON NAMES python3)
    foreach(found VAREZ_DEBIAN_PYTHON VAREZ_PATH_PYTHON)
      if(${found})
        list(APPEND candidates ${${found}})
      endif()
    endforeach()
  endif()
  foreach(candidate IN LISTS candidates)
    execute_process(COMMAND ${candidate} -c "import pytest" RESULT_VARIABLE no_pytest
                    OUTPUT_QUIET ERROR_QUIET)
    if(no_pytest EQUAL 0)
      set(VAREZ_PYTHON ${candidate} CACHE FILEPATH "" FORCE)
      set(VAREZ_PYTHON_HAS_PYTEST ON)
      break()
    endif()
  endforeach()
  if(NOT VAREZ_PYTHON AND candidates)
    list(GET candidates 0 first)
    set(VAREZ_PYTHON ${first} CACHE FILEPATH "" FORCE)
  endif()
endif()

# Where under the prefix the package goes: the interpreter's own site folder
# from its "lib" on (Debian: lib/python3.11/dist-packages, which python3
# searches under /usr/local and /usr).
set(python_dir "lib/python3/site-packages")
if(WIN32)
  set(python_dir "python")
elseif(VAREZ_PYTHON)
  execute_process(
    COMMAND ${VAREZ_PYTHON} -c
      "import sysconfig; p = sysconfig.get_path('purelib').replace('\\\\', '/').split('/'); i = max(i for i, x in enumerate(p) if x.lower() == 'lib'); print('/'.join(p[i:]))"
    OUTPUT_VARIABLE found_dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed
    ERROR_QUIET)
  if(failed EQUAL 0 AND found_dir)
    set(python_dir ${found_dir})
  endif()
endif()
set(VAREZ_PYTHON_INSTALL_DIR "${python_dir}" CACHE STRING
    "Folder under the prefix for the Python package varez")

if(VAREZ_INSTALL)
  if(VAREZ_INSTALL_PYTHON)
    set(python_all)
  else()
    set(python_all EXCLUDE_FROM_ALL)
  endif()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/varez
          DESTINATION ${VAREZ_PYTHON_INSTALL_DIR}
          COMPONENT python ${python_all}
          FILES_MATCHING PATTERN "*.py" PATTERN "py.typed" PATTERN "__pycache__" EXCLUDE)
  # The library under the name the package looks for beside itself.
  if(WIN32)
    set(beside_name varez.dll)
  elseif(APPLE)
    set(beside_name libvarez.${PROJECT_VERSION_MAJOR}.dylib)
  else()
    set(beside_name libvarez.so.${PROJECT_VERSION_MAJOR})
  endif()
  install(PROGRAMS $<TARGET_FILE:varez> DESTINATION ${VAREZ_PYTHON_INSTALL_DIR}/varez
          RENAME ${beside_name} COMPONENT python ${python_all})
endif()
