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
