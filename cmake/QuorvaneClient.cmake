# quorvane_add_client(<target> PANEL_URL <url> VERSION_TEXT <text> ASSET_DIR <dir>
#                     [OUTPUT_DIRECTORY <dir>])
# Builds a client executable <target> from the program's sources with these build settings: the
# panel address and version text compiled into its context, and the files of <dir> embedded as
# its assets. It is built into OUTPUT_DIRECTORY (default: the current binary folder). The default
# client and the test variants are all made with it.
include(QuorvaneContext)
include(QuorvaneAssets)

function(quorvane_add_client target)
  cmake_parse_arguments(ARG "" "PANEL_URL;VERSION_TEXT;ASSET_DIR;OUTPUT_DIRECTORY" "" ${ARGN})
  foreach(key PANEL_URL VERSION_TEXT ASSET_DIR)
    if(NOT DEFINED ARG_${key})
      message(FATAL_ERROR "quorvane_add_client(${target}): ${key} is required")
    endif()
  endforeach()
  if(NOT DEFINED ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()

  add_executable(${target} "${PROJECT_SOURCE_DIR}/src/main.cpp")
  target_link_libraries(${target} PRIVATE quorvane_allocation quorvane_runtime vane)
  quorvane_warnings(${target})
  quorvane_context_constants(${target} PANEL_URL "${ARG_PANEL_URL}"
                             VERSION_TEXT "${ARG_VERSION_TEXT}")
  quorvane_embed_assets(${target} "${ARG_ASSET_DIR}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
endfunction()
