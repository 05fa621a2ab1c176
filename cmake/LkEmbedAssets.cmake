# Embedding a folder of files into a program as the asset table of the page.
#
# lk_embed_assets(TARGET FOLDER dir [ENCODING identity|brotli])
#   Generates a C++ source defining lk::context::embedded_assets() with every
#   file under `dir` (see src/context/asset_table.h) and adds it to TARGET,
#   which also gets linked with lk_context. A program embeds one folder.
#   Files are stored as ENCODING, by default LK_EMBED_ENCODING, says:
#   "brotli" (one brotli stream each, decompressed per request) or
#   "identity" (as they are).
#
# lk_embed_page(TARGET)
#   Embeds the built page, frontend/dist, or, while the page has not been
#   built, the placeholder page that says so, so that the build never fails.
#   Reconfigure after the first page build to pick it up.

set(LK_EMBED_ENCODING "identity" CACHE STRING "How embedded page files are stored: identity or brotli")
set_property(CACHE LK_EMBED_ENCODING PROPERTY STRINGS identity brotli)

function(lk_embed_assets target)
  cmake_parse_arguments(ARG "" "FOLDER;ENCODING" "" ${ARGN})
  if(NOT ARG_ENCODING)
    set(ARG_ENCODING ${LK_EMBED_ENCODING})
  endif()
  get_filename_component(folder "${ARG_FOLDER}" ABSOLUTE)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_assets.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND lk_embed assets "${out}" "${folder}" ${ARG_ENCODING}
    DEPENDS lk_embed ${files}
    COMMENT "Embedding ${folder} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PRIVATE lk_context)
endfunction()

set(LK_PAGE_FOLDER "${PROJECT_SOURCE_DIR}/frontend/dist" CACHE PATH
    "The built page the launcher embeds (the demo preset embeds a page built for the demo servers)")

function(lk_embed_page target)
  if(EXISTS "${LK_PAGE_FOLDER}/index.html")
    lk_embed_assets(${target} FOLDER "${LK_PAGE_FOLDER}")
  else()
    lk_embed_assets(${target} FOLDER "${PROJECT_SOURCE_DIR}/src/context/placeholder")
  endif()
endfunction()
