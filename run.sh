#!/usr/bin/env bash
# Installs what is missing, builds and starts the game. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")"
bash cmake/install-deps.sh
# Warnings stay warnings here even after test.sh has built this folder with them as errors.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=OFF
cmake --build build -j "$(nproc)" --target kestrelvox
exec ./build/kestrelvox "$@"
