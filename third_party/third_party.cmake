# Third-party libraries, compiled from the Debian source packages that
# scripts/setup.sh unpacks into VNK_DEPS_CACHE. No third-party source is kept
# in the work tree.

# SQLite 3.40.1 amalgamation, serialized threading: the connection is opened on
# the main thread and used by the scan thread.
set(VNK_SQLITE_DIR "${VNK_DEPS_CACHE}/sqlite-amalgamation")
if(NOT EXISTS "${VNK_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLite sources missing in ${VNK_SQLITE_DIR}: run scripts/setup.sh first")
endif()
add_library(vnk_sqlite3 STATIC "${VNK_SQLITE_DIR}/sqlite3.c")
target_include_directories(vnk_sqlite3 SYSTEM PUBLIC "${VNK_SQLITE_DIR}")
target_compile_definitions(vnk_sqlite3 PUBLIC SQLITE_THREADSAFE=1
  PRIVATE SQLITE_TEMP_STORE=3 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_MEMSTATUS=0
          SQLITE_DQS=0 SQLITE_OMIT_DEPRECATED SQLITE_WIN32_MALLOC)
target_compile_options(vnk_sqlite3 PRIVATE -w -O2)

# GoogleTest from Debian's googletest package.
if(BUILD_TESTING OR NOT DEFINED BUILD_TESTING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()

# minizip from zlib's Debian source package, over the mingw zlib (libz-mingw-w64-dev).
# Debian's unzip.c switches traditional ZIP decryption off unconditionally; the
# update archives are encrypted, so the build compiles a copy with that switch removed.
# Its search for the end record looks back only as far as the largest comment (64 KiB
# less one byte), 22 bytes short of the record in front of such a comment (and 20 more
# of the zip64 locator before it), so an archive with that comment would not open: the
# copy looks back that far.
set(VNK_MINIZIP_DIR "${VNK_DEPS_CACHE}/zlib-src/contrib/minizip")
if(NOT EXISTS "${VNK_MINIZIP_DIR}/unzip.c")
  message(FATAL_ERROR "minizip sources missing in ${VNK_MINIZIP_DIR}: run scripts/setup.sh first")
endif()
file(READ "${VNK_MINIZIP_DIR}/unzip.c" _vnk_unzip)
string(REGEX REPLACE "#ifndef NOUNCRYPT[ \t\r\n]+#define NOUNCRYPT[ \t\r\n]+#endif" "" _vnk_unzip_patched "${_vnk_unzip}")
if(_vnk_unzip_patched STREQUAL _vnk_unzip)
  message(FATAL_ERROR "minizip unzip.c: the NOUNCRYPT switch was not found; check the patch")
endif()
set(_vnk_unzip "${_vnk_unzip_patched}")
string(REPLACE "uMaxBack=0xffff;" "uMaxBack=0xffff+22+20;" _vnk_unzip_patched "${_vnk_unzip}")
if(_vnk_unzip_patched STREQUAL _vnk_unzip)
  message(FATAL_ERROR "minizip unzip.c: the end record search was not found; check the patch")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/minizip/unzip.c.new" "${_vnk_unzip_patched}")
configure_file("${CMAKE_BINARY_DIR}/minizip/unzip.c.new" "${CMAKE_BINARY_DIR}/minizip/unzip.c" COPYONLY)
add_library(vnk_minizip STATIC
  "${CMAKE_BINARY_DIR}/minizip/unzip.c"
  "${VNK_MINIZIP_DIR}/zip.c"
  "${VNK_MINIZIP_DIR}/ioapi.c"
  "${VNK_MINIZIP_DIR}/iowin32.c")
target_include_directories(vnk_minizip SYSTEM PUBLIC "${VNK_MINIZIP_DIR}")
target_link_libraries(vnk_minizip PUBLIC z)
target_compile_options(vnk_minizip PRIVATE -w -O2)
