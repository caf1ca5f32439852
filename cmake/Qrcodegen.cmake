# The QR code generator (Debian's qr-code-generator) as the target pantrix_qrcodegen, included as
# <qrcodegen.hpp>. Linux links Debian's libqrcodegencpp-dev. Debian builds it for Linux only, so the
# Windows build compiles Debian's own source package, which scripts/fetch-debian-source fetches with
# apt-get into the build folder (run by scripts/bootstrap, or here when it is missing); nothing of
# it is kept in the repository.
if(NOT CMAKE_CROSSCOMPILING)
  # The static library, so that the console needs no library of its own at run time.
  find_path(qrcodegen_include qrcodegen.hpp PATH_SUFFIXES qrcodegen REQUIRED)
  find_library(qrcodegen_library NAMES libqrcodegencpp.a qrcodegencpp REQUIRED)
  add_library(pantrix_qrcodegen INTERFACE)
  target_include_directories(pantrix_qrcodegen SYSTEM INTERFACE ${qrcodegen_include})
  target_link_libraries(pantrix_qrcodegen INTERFACE ${qrcodegen_library})
  return()
endif()

set(PANTRIX_DEBIAN_SOURCES ${PROJECT_SOURCE_DIR}/build/debian-sources
    CACHE PATH "Where scripts/bootstrap unpacks Debian's source packages for the Windows build")
set(qrcodegen_source ${PANTRIX_DEBIAN_SOURCES}/qr-code-generator/cpp)
if(NOT EXISTS ${qrcodegen_source}/qrcodegen.cpp)
  # A fresh clone configured without scripts/bootstrap: fetch it now, as bootstrap would.
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source qr-code-generator
                          ${PANTRIX_DEBIAN_SOURCES})
endif()
if(NOT EXISTS ${qrcodegen_source}/qrcodegen.cpp)
  message(FATAL_ERROR "Debian's qr-code-generator source could not be fetched into "
                      "${PANTRIX_DEBIAN_SOURCES}: scripts/bootstrap installs what the fetch needs")
endif()
add_library(pantrix_qrcodegen STATIC ${qrcodegen_source}/qrcodegen.cpp)
target_include_directories(pantrix_qrcodegen SYSTEM PUBLIC ${qrcodegen_source})
