# quorvane_add_client(<target> PANEL_URL <url> VERSION_TEXT <text> ASSET_DIR <dir>)
# Builds a client executable from the program's sources with these build settings: the panel
# address and version text compiled into its context, and the files of <dir> embedded as its
# assets. The default client and the test variants are all made with it.
include(QuorvaneContext)
include(QuorvaneAssets)

function(quorvane_add_client target)
  cmake_parse_arguments(ARG "" "PANEL_URL;VERSION_TEXT;ASSET_DIR" "" ${ARGN})
  foreach(key PANEL_URL VERSION_TEXT ASSET_DIR)
    if(NOT DEFINED ARG_${key})
      message(FATAL_ERROR "quorvane_add_client(${target}): ${key} is required")
    endif()
  endforeach()
  add_executable(${target} "${PROJECT_SOURCE_DIR}/src/main.cpp")
  target_link_libraries(${target} PRIVATE quorvane_allocation quorvane_runtime vane)
  quorvane_warnings(${target})
  quorvane_context_constants(${target} PANEL_URL "${ARG_PANEL_URL}"
                             VERSION_TEXT "${ARG_VERSION_TEXT}")
  quorvane_embed_assets(${target} "${ARG_ASSET_DIR}")
endfunction()
