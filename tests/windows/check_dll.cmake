# Reads a DLL's import and export tables (objdump -p) and checks them against the loader contract.
#   cmake -DOBJDUMP=... -DDLL=... -DROLE=plugin|loader -P check_dll.cmake
# plugin: exports exactly ?Load@@YA_NXZ; imports from loader.dll exactly the four names the mod
#         loader exports; imports no DLL but Windows system DLLs, msvcp140.dll and loader.dll.
# loader: exports exactly the four names and LoaderStart (the simulated game's call); imports only
#         Windows and the MSVC runtime, msvcp140.dll among them (its streams are MSVC's).
cmake_minimum_required(VERSION 3.25)
set(loader_names
  "?GameVersion@loader@@3QEBDEB"
  "?MinLogLevel@loader@@3W4LogLevel@1@A"
  "??0LOG@loader@@QEAA@W4LogLevel@1@@Z"
  "??1LOG@loader@@QEAA@XZ")

function(fail message)
  message(FATAL_ERROR "${DLL}: ${message}")
endfunction()

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("objdump failed")
endif()
# Semicolons in decorated names would split CMake lists.
string(REPLACE ";" "<semicolon>" dump "${dump}")

# The export names are the lines of the "[Ordinal/Name Pointer] Table" block.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" export_lines "${table}")
set(exports "")
foreach(line IN LISTS export_lines)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
  list(APPEND exports "${name}")
endforeach()

# Each imported DLL's block: "DLL Name: X", a header line, then one line per name up to a blank line.
string(REGEX MATCHALL "DLL Name: [^\n]+\n[^\n]*\n([^\n]+\n)*" blocks "${dump}")
set(dlls "")
foreach(block IN LISTS blocks)
  string(REGEX MATCH "DLL Name: ([^\n]+)" _ "${block}")
  set(dll "${CMAKE_MATCH_1}")
  string(TOLOWER "${dll}" dll_lower)
  list(APPEND dlls "${dll_lower}")
  string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [^\n]+" name_lines "${block}")
  set(names "")
  foreach(line IN LISTS name_lines)
    string(REGEX REPLACE "^\n\t[0-9a-f]+\t +[0-9]+  " "" name "${line}")
    list(APPEND names "${name}")
    if(name MATCHES "^_Z")
      fail("imports ${name} from ${dll}: an Itanium-decorated name, which no MSVC-built DLL exports")
    endif()
  endforeach()
  set(imports_${dll_lower} "${names}")
endforeach()

foreach(name IN LISTS exports)
  if(name MATCHES "^_Z")
    fail("exports ${name}: an Itanium-decorated name")
  endif()
endforeach()

if(ROLE STREQUAL "plugin")
  if(NOT exports STREQUAL "?Load@@YA_NXZ")
    fail("must export exactly ?Load@@YA_NXZ, exports: ${exports}")
  endif()
  set(allowed kernel32.dll msvcrt.dll user32.dll ws2_32.dll advapi32.dll msvcp140.dll loader.dll)
  foreach(dll IN LISTS dlls)
    if(NOT dll IN_LIST allowed)
      fail("imports ${dll}, which is neither a Windows system DLL nor msvcp140.dll nor loader.dll")
    endif()
  endforeach()
  if(NOT "loader.dll" IN_LIST dlls)
    fail("does not import loader.dll")
  endif()
  set(from_loader "${imports_loader.dll}")
  list(SORT from_loader)
  set(expected "${loader_names}")
  list(SORT expected)
  if(NOT from_loader STREQUAL expected)
    fail("must import from loader.dll exactly ${expected}, imports: ${from_loader}")
  endif()
elseif(ROLE STREQUAL "loader")
  set(sorted "${exports}")
  list(SORT sorted)
  set(expected ${loader_names} LoaderStart)
  list(SORT expected)
  if(NOT sorted STREQUAL expected)
    fail("must export exactly ${expected}, exports: ${sorted}")
  endif()
  foreach(dll IN LISTS dlls)
    if(NOT dll MATCHES "^(kernel32|msvcp140|vcruntime140|vcruntime140_1|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
      fail("imports ${dll}, which is neither Windows nor the MSVC runtime")
    endif()
  endforeach()
  if(NOT "msvcp140.dll" IN_LIST dlls)
    fail("does not use msvcp140.dll: its streams are not MSVC's")
  endif()
else()
  fail("ROLE must be plugin or loader")
endif()
message(STATUS "${DLL}: imports ${dlls}; exports ${exports}")
