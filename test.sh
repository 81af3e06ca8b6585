#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and drawing tests with g++,
# then the same tests and the fuzz targets under AddressSanitizer and UBSan with clang. Both
# builds treat warnings as errors (KV_WERROR); the game's own build (run.sh) only warns.
set -euo pipefail
cd "$(dirname "$0")"
bash cmake/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKV_FUZZ=ON -DKV_GPU_TESTS=OFF -DKV_BENCH=OFF -DKV_WERROR=ON
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs")
