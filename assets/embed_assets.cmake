# kv_embed_assets(<target> <dir>): an object library holding the nine asset files of <dir>,
# laid out as assets/write_asset_blob.cmake describes. The assembly is regenerated on every
# build (cheap: it only looks at sizes and times), so files that appear after configuring are
# picked up. An object library, not a static one: the program refers to the data only
# through weak symbols, and a weak reference never pulls a member out of an archive.

# The names and their order come from the one table in app/assets.h.
file(READ ${CMAKE_SOURCE_DIR}/app/assets.h kv_assets_header)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/assets.h)
string(REGEX MATCH "embeddedAssets\\[kAssetCount\\] = {[^}]*}" kv_assets_table "${kv_assets_header}")
string(REGEX MATCHALL "\"[^\"]+\"" kv_asset_names "${kv_assets_table}")
string(REPLACE "\"" "" kv_asset_names "${kv_asset_names}")
list(LENGTH kv_asset_names kv_asset_count)
if(NOT kv_asset_count EQUAL 9)
  message(FATAL_ERROR "expected nine asset names in app/assets.h, found ${kv_asset_count}")
endif()
set(KV_ASSET_NAMES ${kv_asset_names} CACHE INTERNAL "The nine embedded file names, in id order")

function(kv_embed_assets target dir)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed/${target}.S)
  # Never created, so the command runs on every build. The assembly is a byproduct, which
  # makes Ninja check its time again afterwards (restat): when the script left it untouched,
  # nothing is reassembled or relinked.
  set(always ${CMAKE_CURRENT_BINARY_DIR}/embed/${target}.always)
  set_source_files_properties(${always} PROPERTIES SYMBOLIC TRUE)
  string(REPLACE ";" "|" names "${KV_ASSET_NAMES}")
  add_custom_command(
    OUTPUT ${always}
    BYPRODUCTS ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DDIR=${dir} -DNAMES=${names}
            -P ${CMAKE_SOURCE_DIR}/assets/write_asset_blob.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/write_asset_blob.cmake
    COMMENT "Embedding the asset files of ${dir}"
    VERBATIM)
  add_library(${target} OBJECT ${out} ${always})
endfunction()
