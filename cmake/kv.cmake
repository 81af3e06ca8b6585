# Shared build rules: warnings, floating-point discipline, one static library per folder.

# Exact float results matter (the shared random sequence, the track build): no fast-math,
# no FMA contraction, no host-specific instruction sets.
add_compile_options(-Wall -Wextra -Wshadow -ffp-contract=off -fno-fast-math)

# The test script and CI build with warnings as errors; a user's own build only warns.
if(KV_WERROR)
  add_compile_options(-Werror)
endif()

if(KV_SANITIZE OR KV_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)

# kv_folder_library(<target> <folder>... [DEPS ...]): every .cpp directly in the folders
# except main.cpp. A library with no sources yet is an interface library, so dependents link
# it unchanged. The folders are recorded for the layering test (cmake/layering.cmake): every
# project header a folder includes must belong to the library or to one it links.
function(kv_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(srcs)
  foreach(folder IN LISTS ARG_UNPARSED_ARGUMENTS)
    file(GLOB folder_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND srcs ${folder_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  kv_layer(${target} FOLDERS ${ARG_UNPARSED_ARGUMENTS})
endfunction()

# kv_layer(<target> [FOLDERS ...] [HEADERS ...]): records what the target owns for the
# layering test: whole folders (their .cpp and .h files directly inside), or single headers
# of a folder that belongs to another target (a header-only library).
function(kv_layer target)
  cmake_parse_arguments(ARG "" "" "FOLDERS;HEADERS" ${ARGN})
  set_property(TARGET ${target} PROPERTY KV_FOLDERS ${ARG_FOLDERS})
  set_property(TARGET ${target} PROPERTY KV_HEADERS ${ARG_HEADERS})
  set_property(GLOBAL APPEND PROPERTY KV_LAYERED_TARGETS ${target})
endfunction()

# kv_embed_text(<target> <text file> <symbol>): the file's text as `const char* const <symbol>`
# in a source generated for the target, written again whenever the file changes.
function(kv_embed_text target file symbol)
  get_filename_component(stem ${file} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${stem}_text.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DNAME=${symbol} -P ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/embed_text.cmake
    COMMENT "Embedding ${stem}")
  target_sources(${target} PRIVATE ${out})
endfunction()
