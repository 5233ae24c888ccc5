# Tells the size of NAMESEEK.EXE and the room its segments leave, from the
# symbols that the linker script sets:
#     cmake -DNM=nm -DELF=nameseek.elf -DEXE=NAMESEEK.EXE -P dos-size-report.cmake
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the symbols of ${ELF}")
endif()

function(symbol name out)
  if(NOT symbols MATCHES "([0-9a-fA-F]+) [aAbBdDrRtT] ${name}\n")
    message(FATAL_ERROR "${ELF} has no symbol ${name}")
  endif()
  math(EXPR value "0x${CMAKE_MATCH_1}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()

symbol(__code_bytes code)
symbol(__data_image_bytes data)
symbol(__bss_start bss_start)
symbol(__bss_end bss_end)
symbol(__stack_top stack_top)
file(SIZE ${EXE} exe_bytes)
math(EXPR segment "65536")
math(EXPR code_room "${segment} - ${code}")
math(EXPR bss "${bss_end} - ${bss_start}")
math(EXPR stack "${stack_top} - ${bss_end}")
# In virtual 8086 mode the heap ends 16 bytes below the segment's end; in
# real mode it goes on to the end of the memory block.
math(EXPR heap "${segment} - 16 - ${stack_top}")
message(STATUS "NAMESEEK.EXE: ${exe_bytes} bytes")
message(STATUS "  code segment: ${code} bytes of code, ${code_room} bytes left")
message(STATUS "  data segment: ${data} bytes of constants and data, ${bss} of .bss, "
               "${stack} of stack; the heap from there, ${heap} bytes within the segment "
               "(in virtual 8086 mode), the whole memory block beyond it in real mode")
