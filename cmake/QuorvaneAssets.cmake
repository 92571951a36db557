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
  target_sources(${target} PRIVATE "${output}")
  target_link_libraries(${target} PRIVATE quorvane_context)
endfunction()
