# Checks what an MSVC-ABI loader.dll offers and needs: exactly the four MSVC-decorated names a
# plug-in imports plus LoaderStart, and only Windows and MSVC runtime DLLs.
#   cmake -DOBJDUMP=... -DDLL=... -P check_msvc_loader.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(line IN LISTS imports)
  string(REPLACE "DLL Name: " "" name "${line}")
  string(TOLOWER "${name}" name)
  if(NOT name MATCHES "^(kernel32|msvcp140|vcruntime140|vcruntime140_1|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "${DLL} imports ${name}, which is neither Windows nor the MSVC runtime")
  endif()
endforeach()
if(NOT dump MATCHES "DLL Name: msvcp140.dll")
  message(FATAL_ERROR "${DLL} does not use msvcp140.dll: its streams are not MSVC's")
endif()

# The export names are the lines of the "[Ordinal/Name Pointer] Table" block, up to a blank line.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" lines "${table}")
set(exports)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
set(expected "??0LOG@loader@@QEAA@W4LogLevel@1@@Z" "??1LOG@loader@@QEAA@XZ"
             "?GameVersion@loader@@3QEBDEB" "?MinLogLevel@loader@@3W4LogLevel@1@A" "LoaderStart")
list(SORT expected)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "${DLL} exports\n  ${exports}\nexpected\n  ${expected}")
endif()
message(STATUS "${DLL} imports: ${imports}; exports: ${exports}")
