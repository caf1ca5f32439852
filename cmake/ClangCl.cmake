# Building code with Microsoft's C++ ABI next to the mingw toolchain: clang-cl compiles against
# the shims of tools/msvc-abi/include and Wine's CRT and Windows headers (and, where a compile asks
# for them and they are at hand, MSVC's standard library headers before those); lld-link links
# against import libraries made from Wine's runtime DLLs (msvcp140.dll, vcruntime140.dll,
# ucrtbase.dll, kernel32.dll) with tools/msvc-abi/dll_entry.cpp as the entry. CMake's own toolchain
# stays mingw, so everything here is custom commands.

# MSVC's standard library headers are optional: without them the stand-in loader is built from
# declarations of its own (tools/loader). With them, the build also compiles src/ as MSVC code and
# builds the stand-in a second time against them, to check that both builds agree. Taken from the
# cache variable, else the environment variable PANTRIX_MSVC_STL_DIR, else
# ../shared/third_party/msvc-stl beside the checkout.
if(NOT PANTRIX_MSVC_STL_DIR)
  cmake_path(SET stl_beside NORMALIZE "${CMAKE_SOURCE_DIR}/../shared/third_party/msvc-stl")
  set(stl_found "")
  if(DEFINED ENV{PANTRIX_MSVC_STL_DIR})
    set(stl_found "$ENV{PANTRIX_MSVC_STL_DIR}")
  elseif(EXISTS "${stl_beside}/inc/yvals_core.h")
    set(stl_found "${stl_beside}")
  endif()
  set(PANTRIX_MSVC_STL_DIR "${stl_found}"
      CACHE PATH "MSVC's standard library (optional); its headers are in inc/" FORCE)
endif()
set(PANTRIX_WINE_INCLUDE_DIR "/usr/include/wine/wine"
    CACHE PATH "Wine's headers (msvcrt/ and windows/), from libwine-dev")
set(PANTRIX_WINE_PE_DIR "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"
    CACHE PATH "Wine's 64-bit PE DLLs, from which the import libraries are made")

if(PANTRIX_MSVC_STL_DIR)
  if(NOT EXISTS "${PANTRIX_MSVC_STL_DIR}/inc/yvals_core.h")
    message(FATAL_ERROR "PANTRIX_MSVC_STL_DIR is ${PANTRIX_MSVC_STL_DIR}, but MSVC's standard "
                        "library headers are not in its inc/: give the folder that holds inc/, "
                        "or leave it empty to build without them.")
  endif()
  set(PANTRIX_HAVE_MSVC_STL ON)
  message(STATUS "MSVC's library headers: ${PANTRIX_MSVC_STL_DIR}/inc")
else()
  set(PANTRIX_HAVE_MSVC_STL OFF)
  message(STATUS "MSVC's library headers not given (PANTRIX_MSVC_STL_DIR): skipping the "
                 "MSVC-mode compile check of src/ and the stand-in loader built against them")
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
# PANTRIX_CLANG_CL_STL_FLAGS puts MSVC's library headers first, where a compile needs them.
set(PANTRIX_CLANG_CL_STL_FLAGS)
if(PANTRIX_HAVE_MSVC_STL)
  set(PANTRIX_CLANG_CL_STL_FLAGS -imsvc ${PANTRIX_MSVC_STL_DIR}/inc)
endif()
set(PANTRIX_CLANG_CL_FLAGS
  --target=x86_64-pc-windows-msvc -fms-compatibility-version=19.34 /std:c++20 /MD /EHsc /GS-
  /Zc:threadSafeInit- -DWINE_UNICODE_NATIVE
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

#   pantrix_clang_cl_object(<object> <source> [MSVC_LIBRARY] [DEFINES d...] [INCLUDES dir...])
# Compiles one source to <object>, with the header dependencies tracked; MSVC_LIBRARY compiles it
# against MSVC's library headers.
function(pantrix_clang_cl_object object source)
  cmake_parse_arguments(arg "MSVC_LIBRARY" "" "DEFINES;INCLUDES" ${ARGN})
  list(TRANSFORM arg_DEFINES PREPEND -D)
  list(TRANSFORM arg_INCLUDES PREPEND -I)
  set(library)
  if(arg_MSVC_LIBRARY)
    set(library ${PANTRIX_CLANG_CL_STL_FLAGS})
  endif()
  add_custom_command(OUTPUT ${object}
    COMMAND ${PANTRIX_CLANG_CL} ${library} ${PANTRIX_CLANG_CL_FLAGS} ${PANTRIX_CLANG_CL_WARNINGS} /O2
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
