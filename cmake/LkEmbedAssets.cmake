# Embedding a folder of files into a program as the asset table of the page.
#
# lk_embed_assets(TARGET FOLDER dir [ENCODING brotli|identity])
#   Generates a C++ source defining lk::context::embedded_assets() with every
#   file under `dir` (see src/context/asset_table.h) and adds it to TARGET,
#   which also gets linked with lk_context. A program embeds one folder.
#   Each file is stored as one brotli stream (22-bit window), decoded the
#   first time it is served; "identity" stores files as they are (the shell
#   benchmark compares the two).
#
# lk_embed_page(TARGET)
#   Embeds the built page, LK_PAGE_FOLDER (frontend/dist). Without a built
#   page a development build embeds the placeholder page that says so; any
#   other build stops at configure time, so a release never ships the
#   placeholder. Reconfigure after the first page build to pick it up.

function(lk_embed_assets target)
  cmake_parse_arguments(ARG "" "FOLDER;ENCODING" "" ${ARGN})
  if(NOT ARG_ENCODING)
    set(ARG_ENCODING brotli)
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
  elseif(LK_DEVELOPMENT_BUILD)
    lk_embed_assets(${target} FOLDER "${PROJECT_SOURCE_DIR}/src/context/placeholder")
  else()
    message(FATAL_ERROR
      "${target} embeds the built page, but ${LK_PAGE_FOLDER}/index.html does not exist. "
      "Build the page first: (cd frontend && npm ci && npm run build)")
  endif()
endfunction()
