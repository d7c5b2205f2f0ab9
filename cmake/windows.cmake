# Dependencies of the Windows build (see cmake/mingw-w64-x86_64.cmake), defined as the
# targets the Linux build takes from its packages:
#   vz::sqlite3  SQLite compiled from its amalgamation (VZ_SQLITE_AMALGAMATION: the folder
#                that holds sqlite3.c and sqlite3.h; scripts/sqlite-amalgamation.sh fetches it)
#   vz::odbc     Windows' own driver manager (odbc32)
#   fmt::fmt     fmt header-only, from the host's fmt headers (VZ_HOST_INCLUDE_DIR)
#   vz::cli11    CLI11, header-only, from the same place
#   nlohmann_json::nlohmann_json   JSON for Modern C++, header-only, from the same place
#   GTest::gtest, GTest::gmock, GTest::gtest_main   GoogleTest built from its sources
#                (VZ_GOOGLETEST_SOURCE_DIR, Debian's /usr/src/googletest)
set(VZ_SQLITE_AMALGAMATION "" CACHE PATH "Folder with the SQLite amalgamation (sqlite3.c, sqlite3.h)")
set(VZ_HOST_INCLUDE_DIR /usr/include CACHE PATH "Folder that holds the fmt/, CLI/ and nlohmann/ header folders")
set(VZ_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

if(NOT EXISTS "${VZ_SQLITE_AMALGAMATION}/sqlite3.c")
  message(FATAL_ERROR "VZ_SQLITE_AMALGAMATION must name a folder with sqlite3.c and sqlite3.h "
                      "(scripts/sqlite-amalgamation.sh prints one)")
endif()
enable_language(C)
add_library(vz_sqlite3 STATIC ${VZ_SQLITE_AMALGAMATION}/sqlite3.c)
target_include_directories(vz_sqlite3 SYSTEM PUBLIC ${VZ_SQLITE_AMALGAMATION})
# The options the programs rely on (column origin names for updatable recordsets) and the
# ones a library for this program needs (thread-safe, no extension loading).
target_compile_definitions(vz_sqlite3 PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_ENABLE_COLUMN_METADATA SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_DEPRECATED)
# The amalgamation is compiled once and never changed here: optimise it even in a debug
# build and keep its own warnings out of ours.
target_compile_options(vz_sqlite3 PRIVATE -O2 -w)
add_library(vz::sqlite3 ALIAS vz_sqlite3)

add_library(vz_odbc INTERFACE)
target_link_libraries(vz_odbc INTERFACE odbc32)
add_library(vz::odbc ALIAS vz_odbc)

# Only the three header folders are put on the include path (copied into the build), not the
# host's whole /usr/include, so no Linux header can slip into the Windows build.
set(vz_host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir fmt CLI nlohmann)
  if(NOT EXISTS ${VZ_HOST_INCLUDE_DIR}/${dir})
    message(FATAL_ERROR "${VZ_HOST_INCLUDE_DIR}/${dir} is missing (Debian packages libfmt-dev, libcli11-dev, nlohmann-json3-dev)")
  endif()
  file(COPY ${VZ_HOST_INCLUDE_DIR}/${dir} DESTINATION ${vz_host_headers})
endforeach()
add_library(vz_fmt INTERFACE)
target_include_directories(vz_fmt SYSTEM INTERFACE ${vz_host_headers})
target_compile_definitions(vz_fmt INTERFACE FMT_HEADER_ONLY)
add_library(fmt::fmt ALIAS vz_fmt)
add_library(vz_cli11 INTERFACE)
target_include_directories(vz_cli11 SYSTEM INTERFACE ${vz_host_headers})
add_library(vz::cli11 ALIAS vz_cli11)
add_library(vz_nlohmann_json INTERFACE)
target_include_directories(vz_nlohmann_json SYSTEM INTERFACE ${vz_host_headers})
add_library(nlohmann_json::nlohmann_json ALIAS vz_nlohmann_json)

if(VZ_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VZ_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build names them GTest::gtest, GTest::gmock and GTest::gtest_main.
endif()

# Every program of the Windows build carries the application manifest (UTF-8 as its code
# page, see cmake/windows/velk2zot.manifest): add ${VZ_WINDOWS_RESOURCES} to its sources.
enable_language(RC)
set(vz_manifest ${PROJECT_SOURCE_DIR}/cmake/windows/velk2zot.manifest)
file(WRITE ${CMAKE_BINARY_DIR}/velk2zot-manifest.rc.in
  "#include <winuser.h>\nCREATEPROCESS_MANIFEST_RESOURCE_ID RT_MANIFEST \"@vz_manifest@\"\n")
configure_file(${CMAKE_BINARY_DIR}/velk2zot-manifest.rc.in ${CMAKE_BINARY_DIR}/velk2zot-manifest.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/velk2zot-manifest.rc PROPERTIES OBJECT_DEPENDS ${vz_manifest})
set(VZ_WINDOWS_RESOURCES ${CMAKE_BINARY_DIR}/velk2zot-manifest.rc)
