# quorvane_add_client(<target> PANEL_URL <url> VERSION_TEXT <text> ASSET_DIR <dir>
#                     [OUTPUT_DIRECTORY <dir>])
# Builds a client from the program's sources with these build settings: the panel address and
# version text compiled into its context, and the files of <dir> embedded as its assets. The
# default client and the test variants are all made with it.
#
# A client is two executables of the same file name: <target>, the one to start, in
# OUTPUT_DIRECTORY (default: the current binary folder), is the launcher (src/launcher/), which
# holds SIGTERM and SIGINT back and execs the client proper, <target>-client, built into the
# folder "libexec" beside it. Building <target> builds both.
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

  set(client ${target}-client)
  # The launcher first: the build's short name <target> (which the client's file name shares)
  # then stands for it, and building it builds the client as well.
  add_executable(${target})
  target_link_libraries(${target} PRIVATE quorvane_launcher)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C
                        RUNTIME_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}")
  add_dependencies(${target} ${client})

  add_executable(${client} "${PROJECT_SOURCE_DIR}/src/main.cpp")
  target_link_libraries(${client} PRIVATE quorvane_allocation quorvane_runtime vane)
  quorvane_warnings(${client})
  quorvane_context_constants(${client} PANEL_URL "${ARG_PANEL_URL}"
                             VERSION_TEXT "${ARG_VERSION_TEXT}")
  quorvane_embed_assets(${client} "${ARG_ASSET_DIR}")
  set_target_properties(${client} PROPERTIES OUTPUT_NAME ${target}
                        RUNTIME_OUTPUT_DIRECTORY "${ARG_OUTPUT_DIRECTORY}/libexec")
endfunction()
