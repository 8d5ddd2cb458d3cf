#!/usr/bin/env bash
# Installs what is needed, builds manudesk and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MANUDESK_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/install-deps.sh"

# Tests build unoptimised and without debug information: on a two-core
# machine that roughly halves the build, and the tests run fast anyway.
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_FLAGS_DEBUG=-O0
cmake --build "$BUILD" --parallel "$(nproc)"

cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)"
