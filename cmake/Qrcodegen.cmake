# The QR code generator (Debian's qr-code-generator) as the target pantrix_qrcodegen, included as
# <qrcodegen.hpp>. Linux links Debian's libqrcodegencpp-dev. Debian builds it for Linux only, so the
# Windows build compiles Debian's own source package, which scripts/bootstrap fetches with apt-get
# into the build folder; nothing of it is kept in the repository.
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
  message(FATAL_ERROR "Debian's qr-code-generator source is not in ${PANTRIX_DEBIAN_SOURCES}: "
                      "run scripts/bootstrap, which fetches it")
endif()
add_library(pantrix_qrcodegen STATIC ${qrcodegen_source}/qrcodegen.cpp)
target_include_directories(pantrix_qrcodegen SYSTEM PUBLIC ${qrcodegen_source})
