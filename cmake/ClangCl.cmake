# Building code with Microsoft's C++ ABI next to the mingw toolchain: clang-cl compiles against
# MSVC's standard library headers, the shims of tools/msvc-abi/include and Wine's CRT and Windows
# headers; lld-link links against import libraries made from Wine's runtime DLLs (msvcp140.dll,
# vcruntime140.dll, ucrtbase.dll, kernel32.dll) with tools/msvc-abi/dll_entry.cpp as the entry.
# CMake's own toolchain stays mingw, so everything here is custom commands.

# shared/ sits next to the project's root folder; a clone made elsewhere (CI clones into a
# temporary folder) finds it next to the checkout it was cloned from.
cmake_path(SET stl_default NORMALIZE "${CMAKE_SOURCE_DIR}/../shared/third_party/msvc-stl")
if(NOT EXISTS "${stl_default}/inc/yvals_core.h")
  execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" config --get remote.origin.url
                  OUTPUT_VARIABLE origin OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(origin AND IS_DIRECTORY "${origin}")
    cmake_path(SET from_origin NORMALIZE "${origin}/../shared/third_party/msvc-stl")
    if(EXISTS "${from_origin}/inc/yvals_core.h")
      set(stl_default "${from_origin}")
    endif()
  endif()
endif()
set(PANTRIX_MSVC_STL_DIR "${stl_default}"
    CACHE PATH "MSVC's standard library; its headers are in inc/")
set(PANTRIX_WINE_INCLUDE_DIR "/usr/include/wine/wine"
    CACHE PATH "Wine's headers (msvcrt/ and windows/), from libwine-dev")
set(PANTRIX_WINE_PE_DIR "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
    CACHE PATH "Wine's 64-bit PE DLLs, from which the import libraries are made")

if(NOT EXISTS "${PANTRIX_MSVC_STL_DIR}/inc/yvals_core.h")
  message(FATAL_ERROR
    "MSVC's standard library headers are not in ${PANTRIX_MSVC_STL_DIR}/inc. The project expects "
    "shared/third_party/msvc-stl next to its root folder; set PANTRIX_MSVC_STL_DIR to the folder "
    "that holds inc/ if it is elsewhere.")
endif()
foreach(path "${PANTRIX_WINE_INCLUDE_DIR}/msvcrt/corecrt.h" "${PANTRIX_WINE_INCLUDE_DIR}/windows/windows.h"
             "${PANTRIX_WINE_PE_DIR}/msvcp140.dll")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: install libwine-dev and wine64 (scripts/bootstrap)")
  endif()
endforeach()

find_program(PANTRIX_CLANG_CL NAMES clang-cl clang-cl-14 REQUIRED)
find_program(PANTRIX_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
find_program(PANTRIX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_program(PANTRIX_GENDEF NAMES gendef REQUIRED)

set(PANTRIX_MSVC_ABI_DIR ${PROJECT_SOURCE_DIR}/tools/msvc-abi)
set(PANTRIX_MSVC_LIB_DIR ${CMAKE_BINARY_DIR}/msvc-abi/lib)
set(PANTRIX_MSVC_ENTRY_OBJECT ${CMAKE_BINARY_DIR}/msvc-abi/dll_entry.obj)
set(PANTRIX_MSVC_RUNTIME_DLLS msvcp140 vcruntime140 ucrtbase kernel32)

# x64, the release DLL runtime (/MD), C++ exceptions. /GS- and /Zc:threadSafeInit- because the
# security cookie and the guards of function statics live in MSVC's start-up objects, which are
# not used here. The headers are system headers (-imsvc): their warnings are not ours.
set(PANTRIX_CLANG_CL_FLAGS
  --target=x86_64-pc-windows-msvc -fms-compatibility-version=19.34 /std:c++20 /MD /EHsc /GS-
  /Zc:threadSafeInit- -DWINE_UNICODE_NATIVE
  -imsvc ${PANTRIX_MSVC_STL_DIR}/inc
  -imsvc ${PANTRIX_MSVC_ABI_DIR}/include
  -imsvc ${PANTRIX_WINE_INCLUDE_DIR}/msvcrt
  -imsvc ${PANTRIX_WINE_INCLUDE_DIR}/windows)
set(PANTRIX_CLANG_CL_WARNINGS /W4 /WX /permissive-)

# The import libraries and the DLL entry object; called once, from tools/msvc-abi.
function(pantrix_msvc_runtime)
  pantrix_clang_cl_object(${PANTRIX_MSVC_ENTRY_OBJECT} ${PANTRIX_MSVC_ABI_DIR}/dll_entry.cpp)
  set(libs)
  foreach(dll IN LISTS PANTRIX_MSVC_RUNTIME_DLLS)
    set(lib ${PANTRIX_MSVC_LIB_DIR}/${dll}.lib)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -DGENDEF=${PANTRIX_GENDEF} -DDLLTOOL=${PANTRIX_LLVM_DLLTOOL}
              -DDLL=${PANTRIX_WINE_PE_DIR}/${dll}.dll -DLIB=${lib}
              -P ${PROJECT_SOURCE_DIR}/cmake/MsvcImportLibrary.cmake
      DEPENDS ${PANTRIX_WINE_PE_DIR}/${dll}.dll ${PROJECT_SOURCE_DIR}/cmake/MsvcImportLibrary.cmake
      COMMENT "Import library ${dll}.lib from Wine's ${dll}.dll"
      VERBATIM)
    list(APPEND libs ${lib})
  endforeach()
  add_custom_target(msvc_runtime DEPENDS ${libs} ${PANTRIX_MSVC_ENTRY_OBJECT})
endfunction()

#   pantrix_clang_cl_object(<object> <source> [DEFINES d...] [INCLUDES dir...])
# Compiles one source to <object>, with the header dependencies tracked.
function(pantrix_clang_cl_object object source)
  cmake_parse_arguments(arg "" "" "DEFINES;INCLUDES" ${ARGN})
  list(TRANSFORM arg_DEFINES PREPEND -D)
  list(TRANSFORM arg_INCLUDES PREPEND -I)
  add_custom_command(OUTPUT ${object}
    COMMAND ${PANTRIX_CLANG_CL} ${PANTRIX_CLANG_CL_FLAGS} ${PANTRIX_CLANG_CL_WARNINGS} /O2
            ${arg_DEFINES} ${arg_INCLUDES} -c -Fo${object}
            /clang:-MD /clang:-MF${object}.d /clang:-MT${object} -- ${source}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "clang-cl ${source}"
    VERBATIM)
endfunction()

#   pantrix_clang_cl_dll(<dll> <object>...)
# Links a DLL from the objects and dll_entry's start-up code against the runtime DLLs. It exports
# what the sources mark dllexport. lld-link always writes an import library: it goes to a
# scratch file beside the DLL's folder, so the folder holds the DLL alone.
function(pantrix_clang_cl_dll dll)
  set(libs)
  foreach(name IN LISTS PANTRIX_MSVC_RUNTIME_DLLS)
    list(APPEND libs ${PANTRIX_MSVC_LIB_DIR}/${name}.lib)
  endforeach()
  get_filename_component(folder ${dll} DIRECTORY)
  add_custom_command(OUTPUT ${dll}
    COMMAND ${PANTRIX_LLD_LINK} /dll /nodefaultlib /machine:x64 /entry:PantrixDllEntry /Brepro
            /out:${dll} /implib:${folder}.implib.lib ${ARGN} ${PANTRIX_MSVC_ENTRY_OBJECT} ${libs}
    DEPENDS ${ARGN} ${PANTRIX_MSVC_ENTRY_OBJECT} ${libs} msvc_runtime
    COMMENT "lld-link ${dll}"
    VERBATIM)
endfunction()
