# Checks, from the bytes of the file itself, that the Windows executable EXE
# is a 32-bit x86 image marked large-address-aware: the bit 0x0020
# (IMAGE_FILE_LARGE_ADDRESS_AWARE) of the Characteristics of its COFF file
# header. Run as: cmake -DEXE=PATH -P large_address_aware.cmake
function(little_endian hex out)
  string(LENGTH "${hex}" length)
  set(value "")
  while(length GREATER 0)
    math(EXPR length "${length} - 2")
    string(SUBSTRING "${hex}" ${length} 2 byte)
    string(APPEND value "${byte}")
  endwhile()
  math(EXPR value "0x${value}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

file(READ "${EXE}" dos HEX LIMIT 64)
string(SUBSTRING "${dos}" 0 4 mz)
if(NOT mz STREQUAL "4d5a")
  message(FATAL_ERROR "${EXE} is no Windows image (no MZ header)")
endif()
# At 0x3C: where the "PE\0\0" signature and the COFF file header begin.
string(SUBSTRING "${dos}" 120 8 lfanew)
little_endian(${lfanew} lfanew)
file(READ "${EXE}" coff HEX OFFSET ${lfanew} LIMIT 24)
string(SUBSTRING "${coff}" 0 8 signature)
string(SUBSTRING "${coff}" 8 4 machine)
string(SUBSTRING "${coff}" 44 4 characteristics)
little_endian(${machine} machine)
little_endian(${characteristics} characteristics)
if(NOT signature STREQUAL "50450000")
  message(FATAL_ERROR "${EXE}: no PE signature at ${lfanew}")
endif()
if(NOT machine EQUAL 332)  # 0x014c, IMAGE_FILE_MACHINE_I386
  message(FATAL_ERROR "${EXE} is not a 32-bit x86 image (machine ${machine})")
endif()
math(EXPR aware "${characteristics} & 32")
if(NOT aware)
  message(FATAL_ERROR "${EXE} is not marked large-address-aware (characteristics "
                      "${characteristics})")
endif()
message(STATUS "${EXE}: i386, large-address-aware (characteristics ${characteristics})")
