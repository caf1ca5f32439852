# Makes an import library for lld-link from one of Wine's PE DLLs:
#   cmake -DGENDEF=... -DDLLTOOL=... -DDLL=<dll> -DLIB=<lib> -P MsvcImportLibrary.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${GENDEF} - ${DLL} OUTPUT_VARIABLE def ERROR_VARIABLE gendef_errors
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT def MATCHES "EXPORTS")
  message(FATAL_ERROR "gendef failed on ${DLL}: ${gendef_errors}")
endif()
# gendef writes a forwarded export as "name = otherdll.name"; the import must name the DLL's own
# export, so the right-hand side goes.
string(REGEX REPLACE "(^|\n)([^; \n][^ \n]*) = [^ \n]+" "\\1\\2" def "${def}")
get_filename_component(folder ${LIB} DIRECTORY)
get_filename_component(name ${LIB} NAME_WE)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${folder}/${name}.def "${def}")
file(REMOVE ${LIB})
# llvm-dlltool, like dlltool, may exit 0 after a syntax error: its error output counts too.
execute_process(COMMAND ${DLLTOOL} -m i386:x86-64 -d ${folder}/${name}.def -l ${LIB}
                RESULT_VARIABLE rc ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(NOT rc EQUAL 0 OR NOT errors STREQUAL "" OR NOT EXISTS ${LIB})
  message(FATAL_ERROR "llvm-dlltool failed on ${folder}/${name}.def: ${errors}${output}")
endif()
