# Shared build rules: warnings, floating-point discipline, one static library per folder.

# Exact float results matter (the shared random sequence, the track build): no fast-math,
# no FMA contraction, no host-specific instruction sets.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math)

if(KV_SANITIZE OR KV_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

find_package(Threads REQUIRED)

# kv_folder_library(<target> <folder> [DEPS ...]): every .cpp directly in <folder> except main.cpp.
# A folder with no sources yet becomes an interface library, so dependents link it unchanged.
function(kv_folder_library target folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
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
endfunction()
