# SQLite and libmdb: the system's own on Linux; built here from their source
# archives where no system package exists (Windows), when the build is given
# TARVIN_SQLITE_SOURCE (the amalgamation's folder) and TARVIN_MDBTOOLS_SOURCE
# (mdbtools' source tree). Either way the code links SQLite::SQLite3 and
# tarvin_mdb.

set(TARVIN_SQLITE_SOURCE "" CACHE PATH "Folder of the SQLite amalgamation to build instead of a system SQLite")
set(TARVIN_MDBTOOLS_SOURCE "" CACHE PATH "mdbtools source tree to build libmdb from instead of a system libmdb")

if(TARVIN_SQLITE_SOURCE OR TARVIN_MDBTOOLS_SOURCE)
    enable_language(C)
endif()

if(TARVIN_SQLITE_SOURCE)
    add_library(tarvin_sqlite3 STATIC ${TARVIN_SQLITE_SOURCE}/sqlite3.c)
    set_target_properties(tarvin_sqlite3 PROPERTIES LINKER_LANGUAGE C)
    target_include_directories(tarvin_sqlite3 SYSTEM PUBLIC ${TARVIN_SQLITE_SOURCE})
    # The options Debian's build uses that the program relies on; no extension
    # loading, which the program never does.
    target_compile_definitions(tarvin_sqlite3 PRIVATE
        SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_FOREIGN_KEYS=0
        SQLITE_ENABLE_COLUMN_METADATA SQLITE_DQS=0)
    set_target_properties(tarvin_sqlite3 PROPERTIES AUTOMOC OFF)
    add_library(SQLite::SQLite3 ALIAS tarvin_sqlite3)
else()
    find_package(SQLite3 REQUIRED)
endif()

if(TARVIN_MDBTOOLS_SOURCE)
    # libmdb without GLib (its own stand-in) and without iconv: the reader
    # decodes text itself.
    set(MDB_GEN ${CMAKE_BINARY_DIR}/mdbtools-include)
    set(HAVE_ICONV_H 0)
    set(HAVE_XLOCALE_H 0)
    set(GLIB_INCLUDE_HEADER mdbfakeglib.h)
    if(WIN32)
        set(LOCALE_T _locale_t)
    else()
        set(LOCALE_T locale_t)
    endif()
    set(PACKAGE mdbtools)
    set(VERSION 1.0.1)
    configure_file(${TARVIN_MDBTOOLS_SOURCE}/include/mdbtools.h.in ${MDB_GEN}/mdbtools.h @ONLY)
    if(MSVC)
        # GCC's spelling of a deprecated function, in a header our C++ includes.
        file(READ ${MDB_GEN}/mdbtools.h header)
        string(REPLACE "type __attribute__((deprecated)) funcname" "__declspec(deprecated) type funcname" header "${header}")
        file(WRITE ${MDB_GEN}/mdbtools.h "${header}")
    endif()
    configure_file(${TARVIN_MDBTOOLS_SOURCE}/include/mdbver.h.in ${MDB_GEN}/mdbver.h @ONLY)
    file(GLOB MDB_SOURCES ${TARVIN_MDBTOOLS_SOURCE}/src/libmdb/*.c)
    if(WIN32)
        # Windows has no fmemopen, which libmdb needs to read a bank held in
        # memory: ours hands it a private temporary copy instead.
        list(APPEND MDB_SOURCES ${CMAKE_SOURCE_DIR}/cmake/mdb_fmemopen_windows.c)
    endif()
    add_library(tarvin_mdb STATIC ${MDB_SOURCES})
    if(MSVC)
        target_compile_options(tarvin_mdb PRIVATE /FI${CMAKE_SOURCE_DIR}/cmake/mdb_fmemopen_windows.h /w)
        target_compile_definitions(tarvin_mdb PRIVATE TLS=__declspec\(thread\) HAVE_FMEMOPEN=1)
    elseif(WIN32)
        target_compile_options(tarvin_mdb PRIVATE -include ${CMAKE_SOURCE_DIR}/cmake/mdb_fmemopen_windows.h)
    endif()
    target_include_directories(tarvin_mdb SYSTEM PUBLIC ${MDB_GEN} ${TARVIN_MDBTOOLS_SOURCE}/include)
    if(NOT MSVC)
        target_compile_definitions(tarvin_mdb PRIVATE TLS=_Thread_local HAVE_FMEMOPEN=1 HAVE_VASPRINTF=1 _GNU_SOURCE)
        target_compile_options(tarvin_mdb PRIVATE -w)
    endif()
    set_target_properties(tarvin_mdb PROPERTIES AUTOMOC OFF)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(MDB REQUIRED IMPORTED_TARGET libmdb)
    add_library(tarvin_mdb INTERFACE)
    target_link_libraries(tarvin_mdb INTERFACE PkgConfig::MDB)
endif()
