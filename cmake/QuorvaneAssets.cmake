# quorvane_embed_assets(<target> <asset_dir>)
#
# Compresses every file below <asset_dir> at build time and adds to <target> a generated source
# that defines quorvane::embeddedAssetTable() over that constant data. The table is generated
# again whenever a file of the folder or the generator changes; adding or removing a file
# re-runs the configure step, which picks it up.
function(quorvane_embed_assets target asset_dir)
  get_filename_component(asset_dir "${asset_dir}" ABSOLUTE)
  file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${asset_dir}/*")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_assets.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND quorvane-asset-gen "${asset_dir}" "${output}"
    DEPENDS quorvane-asset-gen ${asset_files}
    COMMENT "Embedding the assets of ${asset_dir} into ${target}"
    VERBATIM)
  # Compiled on its own (it needs only the table's header) so that <target>'s link line is left
  # as its owner wrote it.
  add_library(${target}_embedded_assets OBJECT "${output}")
  target_link_libraries(${target}_embedded_assets PRIVATE quorvane_hashing)
  quorvane_warnings(${target}_embedded_assets)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_embedded_assets>)
endfunction()
