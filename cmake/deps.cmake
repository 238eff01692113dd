# Third-party libraries, all static, from the prefix tools/deps.sh builds (DEPS_PREFIX) and
# Debian's MinGW packages.
if(NOT DEPS_PREFIX)
  message(FATAL_ERROR "DEPS_PREFIX is not set: run tools/setup.sh, or use tools/test or tools/run")
endif()
list(APPEND CMAKE_PREFIX_PATH ${DEPS_PREFIX} ${DEPS_PREFIX}/cmake)

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(zstd CONFIG REQUIRED)
find_package(liblzma CONFIG REQUIRED)
find_package(expat CONFIG REQUIRED)
set(PCRE2_USE_STATIC_LIBS ON)
find_package(PCRE2 CONFIG REQUIRED COMPONENTS 8BIT 16BIT)
find_package(md4c CONFIG REQUIRED)
find_package(WebP CONFIG REQUIRED)
find_package(libjpeg-turbo CONFIG REQUIRED)
find_package(libssh CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)
find_package(GTest CONFIG REQUIRED)
find_package(benchmark CONFIG REQUIRED)

# utf8proc installs no CMake package.
find_library(UTF8PROC_LIBRARY NAMES utf8proc PATHS ${DEPS_PREFIX}/lib NO_DEFAULT_PATH REQUIRED)
add_library(utf8proc::utf8proc STATIC IMPORTED)
set_target_properties(utf8proc::utf8proc PROPERTIES
  IMPORTED_LOCATION ${UTF8PROC_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${DEPS_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)

# Static builds of these need their consumers to say so, or the headers declare DLL imports.
set_property(TARGET liblzma::liblzma APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)
set_property(TARGET expat::expat APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
set_property(TARGET ssh APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBSSH_STATIC)
set_property(TARGET ssh APPEND PROPERTY INTERFACE_LINK_LIBRARIES
  /usr/x86_64-w64-mingw32/lib/libgcrypt.a /usr/x86_64-w64-mingw32/lib/libgpg-error.a ws2_32 iphlpapi)
