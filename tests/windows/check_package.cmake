# Checks the players' zip: exactly the expected files, laid out as the game folder is (the plug-in
# in nativePC/plugins/ and nothing else there, the rest in a folder of its own); the packaged
# pantrix.dll is the one built, and meets the loader contract (check_dll.cmake); the packaged
# console needs only system DLLs and, run under Wine, finds no problem in the two samples; the
# sample settings name every key with its default.
#   cmake -DZIP=... -DEXPECTED=a;b;... -DBUILT_DLL=... -DOBJDUMP=... -DEMULATOR=... -DWORK=...
#         -P check_package.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${ZIP}: ${text}")
endfunction()

# Imports of a PE file, as a list of DLL names.
function(imports_of file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("objdump failed on ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  list(TRANSFORM lines REPLACE "DLL Name: " "")
  set(${out} "${lines}" PARENT_SCOPE)
  set(${out}_dump "${dump}" PARENT_SCOPE)
endfunction()

function(only_allowed what names)
  foreach(name IN LISTS names)
    if(NOT name IN_LIST ARGN)
      fail("the packaged ${what} imports ${name}; allowed: ${ARGN}")
    endif()
  endforeach()
endfunction()

# --- contents ----------------------------------------------------------------------------------
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("cannot be listed")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
list(SORT listing)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT listing STREQUAL expected)
  fail("holds [${listing}], expected [${expected}]")
endif()

# Extracted into a game folder, the plug-in lands where the loader looks, and no sample where the
# plug-in would read it.
set(plugins_entries ${listing})
list(FILTER plugins_entries INCLUDE REGEX "^nativePC/")
if(NOT plugins_entries STREQUAL "nativePC/plugins/pantrix.dll")
  fail("puts [${plugins_entries}] under nativePC/, expected nativePC/plugins/pantrix.dll alone")
endif()
set(own_folders ${listing})
list(FILTER own_folders EXCLUDE REGEX "^nativePC/")
list(TRANSFORM own_folders REPLACE "/.*" "")
list(REMOVE_DUPLICATES own_folders)
if(NOT own_folders STREQUAL "Pantrix")
  fail("the rest lies in [${own_folders}], expected one folder of its own, Pantrix/")
endif()

file(REMOVE_RECURSE ${WORK})
# The game folder a player extracts the zip into.
set(game ${WORK}/game)
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${game})
set(unpacked ${game}/Pantrix)

# --- pantrix.dll -------------------------------------------------------------------------------
file(SHA256 ${game}/nativePC/plugins/pantrix.dll packaged_hash)
file(SHA256 ${BUILT_DLL} built_hash)
if(NOT packaged_hash STREQUAL built_hash)
  fail("pantrix.dll is not the one built at ${BUILT_DLL}")
endif()
# Its tables against the loader contract, by the same script as the built DLL's own test.
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDLL=${game}/nativePC/plugins/pantrix.dll
                        -DROLE=plugin -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the packaged pantrix.dll breaks the loader contract:\n${out}")
endif()

# --- pantrix-console.exe -----------------------------------------------------------------------
# A player's Windows has the system DLLs only, none of the cross compiler's runtime DLLs.
imports_of(${unpacked}/pantrix-console.exe console_imports)
only_allowed(pantrix-console.exe "${console_imports}"
             KERNEL32.dll msvcrt.dll USER32.dll ADVAPI32.dll WS2_32.dll MSWSOCK.dll)

# --- the samples -------------------------------------------------------------------------------
file(READ ${unpacked}/samples/Pantrix-config.json settings)
foreach(pair NoStock=OFF LimitRange=ON Range=500 KeyPantrix=35 KeyPantrixDefault=36
             DefaultSetout=0 KeysAnyWindow=OFF AutoRefill=OFF Sound=OFF)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 default)
  string(JSON value ERROR_VARIABLE error GET "${settings}" ${key})
  if(error)
    fail("samples/Pantrix-config.json lacks ${key}: ${error}")
  endif()
  if(NOT value STREQUAL default)
    fail("samples/Pantrix-config.json has ${key} ${value}, the default is ${default}")
  endif()
endforeach()

# The console's check reads them with the plug-in's own readers, copied where the guide says.
file(COPY ${unpacked}/samples/Pantrix-config.json ${unpacked}/samples/StageCoordList.json
     DESTINATION ${game}/nativePC/plugins)
execute_process(COMMAND ${EMULATOR} ${unpacked}/pantrix-console.exe check
                WORKING_DIRECTORY ${game}
                OUTPUT_VARIABLE checked ERROR_VARIABLE checked_errors RESULT_VARIABLE rc)
string(REPLACE "\r" "" checked "${checked}")
if(NOT rc EQUAL 0 OR NOT checked MATCHES "\nNo problems found\\.\n"
   OR NOT checked MATCHES "\nStageCoordList\\.json: [1-9][0-9]* stages, [1-9][0-9]* supply points")
  fail("pantrix-console check on the samples (exit ${rc}):\n${checked}${checked_errors}")
endif()
message(STATUS "${ZIP}: ${listing}")
