# varez_large_address_aware(TARGET): marks the 32-bit Windows executable
# TARGET large-address-aware (IMAGE_FILE_LARGE_ADDRESS_AWARE), so that under
# 64-bit Windows its process has 4 GiB of address space instead of 2 (3 GiB
# on 32-bit Windows started with increaseuserva). Only an executable's mark
# counts: a DLL gets the address space of the process that loads it, which
# the host's own executable decides (docs/windows.md). Nothing elsewhere.
function(varez_large_address_aware target)
  if(NOT WIN32 OR NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
  endif()
  if(MSVC)
    target_link_options(${target} PRIVATE /LARGEADDRESSAWARE)
  else()
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  endif()
endfunction()
