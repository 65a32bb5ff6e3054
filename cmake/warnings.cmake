# varez_set_warnings(TARGET [PRIVATE|PUBLIC|INTERFACE])
# The one place where the project's warning flags are set, for every
# compiler: GCC and clang get -Wall -Wextra -Wpedantic, Microsoft's compiler
# /W4 /permissive-; VAREZ_WERROR turns warnings into errors on both.
function(varez_set_warnings target)
  set(scope PRIVATE)
  if(ARGC GREATER 1)
    set(scope ${ARGV1})
  endif()
  if(MSVC)
    # C4251 and C4275: the exported classes hold standard-library members and
    # bases (strings, vectors, the string buffer) by design; a host uses the
    # same compiler and the same C++ runtime (/MD), as docs/windows.md says.
    # _CRT_SECURE_NO_WARNINGS: the C library's own functions (fopen, getenv,
    # strncpy) are used as the standard defines them, bounds checked by the
    # callers.
    target_compile_options(${target} ${scope} /W4 /permissive- /utf-8 /wd4251 /wd4275
                           /D_CRT_SECURE_NO_WARNINGS
                           $<$<BOOL:${VAREZ_WERROR}>:/WX>)
  else()
    target_compile_options(${target} ${scope} -Wall -Wextra -Wpedantic
                           $<$<BOOL:${VAREZ_WERROR}>:-Werror>)
    # GCC 12 reports overlapping copies inside std::string that cannot happen
    # (GCC bug 105651) once it inlines deeply, as at -O3; keep them as
    # warnings.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} ${scope} -Wno-error=restrict)
    endif()
  endif()
endfunction()
