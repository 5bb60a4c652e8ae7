cmake_minimum_required(VERSION 3.25)
# cmake -DOBJDUMP=... -DPROGRAMS=a.exe;b.exe -P check_imports.cmake
# Fails when a program imports a DLL that is not part of Windows itself (a mingw runtime DLL,
# libstdc++, libgcc, libwinpthread): the programs are linked statically and ship alone.
set(system_dlls
  advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
  oleaut32.dll shell32.dll user32.dll ws2_32.dll uxtheme.dll shcore.dll)
foreach(program IN LISTS PROGRAMS)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objdump -p ${program} failed")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
  if(NOT names)
    message(FATAL_ERROR "${program}: no import table found")
  endif()
  foreach(entry IN LISTS names)
    string(REPLACE "DLL Name: " "" dll "${entry}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" lower)
    if(NOT lower IN_LIST system_dlls)
      message(FATAL_ERROR "${program} imports ${dll}, which is not a system DLL")
    endif()
    message(STATUS "${program}: ${dll}")
  endforeach()
endforeach()
