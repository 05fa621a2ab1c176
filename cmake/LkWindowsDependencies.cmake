# The outside libraries of the Windows build. zlib is Debian's
# libz-mingw-w64-dev; bzip2, zstd, libdeflate and the brotli decoder are
# compiled here, in the build folder, from the Debian source packages that
# tools/dev/windows-deps unpacks (pinned versions, checked digests).
# GoogleTest comes from the sources that Debian's googletest package keeps
# in /usr/src/googletest (its CMake gives the GTest:: names).
set(LK_WINDOWS_DEPS_DIR "${PROJECT_SOURCE_DIR}/build/windows-deps" CACHE PATH
    "Where tools/dev/windows-deps unpacked the Windows build's library sources")
set(deps_sources "${LK_WINDOWS_DEPS_DIR}/src")
foreach(package bzip2 libzstd libdeflate brotli)
  if(NOT EXISTS "${deps_sources}/${package}")
    message(FATAL_ERROR "${deps_sources}/${package} is missing: run tools/dev/windows-deps first")
  endif()
endforeach()

# Debian's static zlib archive by its file name: the platform's own search
# order takes the import library of zlib1.dll first, a DLL no program ships.
find_library(LK_ZLIB_ARCHIVE NAMES libz.a REQUIRED)
find_path(LK_ZLIB_INCLUDE_DIR zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${LK_ZLIB_ARCHIVE}" INTERFACE_INCLUDE_DIRECTORIES "${LK_ZLIB_INCLUDE_DIR}")

set(bzip2_source "${deps_sources}/bzip2")
add_library(lk_dep_bzip2 STATIC
  ${bzip2_source}/blocksort.c
  ${bzip2_source}/bzlib.c
  ${bzip2_source}/compress.c
  ${bzip2_source}/crctable.c
  ${bzip2_source}/decompress.c
  ${bzip2_source}/huffman.c
  ${bzip2_source}/randtable.c)
target_include_directories(lk_dep_bzip2 SYSTEM PUBLIC ${bzip2_source})
target_compile_options(lk_dep_bzip2 PRIVATE -w)
add_library(BZip2::BZip2 ALIAS lk_dep_bzip2)

# Single-threaded, without the legacy formats and the dictionary builder;
# the assembly decoder loop is written for the System V calling convention.
set(zstd_source "${deps_sources}/libzstd/lib")
file(GLOB zstd_files CONFIGURE_DEPENDS
  ${zstd_source}/common/*.c ${zstd_source}/compress/*.c ${zstd_source}/decompress/*.c)
add_library(lk_dep_zstd STATIC ${zstd_files})
target_include_directories(lk_dep_zstd SYSTEM PUBLIC ${zstd_source})
target_compile_definitions(lk_dep_zstd PRIVATE ZSTD_DISABLE_ASM ZSTD_LEGACY_SUPPORT=0)
target_compile_options(lk_dep_zstd PRIVATE -w)
add_library(lk::zstd ALIAS lk_dep_zstd)

set(libdeflate_source "${deps_sources}/libdeflate")
file(GLOB libdeflate_files CONFIGURE_DEPENDS ${libdeflate_source}/lib/*.c ${libdeflate_source}/lib/x86/*.c)
add_library(lk_dep_libdeflate STATIC ${libdeflate_files})
target_include_directories(lk_dep_libdeflate SYSTEM PUBLIC ${libdeflate_source})
target_compile_options(lk_dep_libdeflate PRIVATE -w)
add_library(lk::libdeflate ALIAS lk_dep_libdeflate)

# The decoder only: the encoder runs at build time, in the host's lk_embed.
set(brotli_source "${deps_sources}/brotli/c")
file(GLOB brotli_files CONFIGURE_DEPENDS ${brotli_source}/common/*.c ${brotli_source}/dec/*.c)
add_library(lk_dep_brotlidec STATIC ${brotli_files})
target_include_directories(lk_dep_brotlidec SYSTEM PUBLIC ${brotli_source}/include)
target_compile_options(lk_dep_brotlidec PRIVATE -w)
add_library(lk::brotlidec ALIAS lk_dep_brotlidec)

if(LK_BUILD_TESTS)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
