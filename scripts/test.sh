#!/usr/bin/env bash
# Installs what is needed, builds manudesk and runs every test.
#
# The test build is unoptimised, without debug information, with the Qt
# headers precompiled, under AddressSanitizer and UndefinedBehaviorSanitizer
# (a use-after-free or heap corruption fails the run), and links the program
# and the whole-program tests with -flto -Werror=odr, so two different
# definitions of one name anywhere in the program fail the build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MANUDESK_TEST_BUILD_DIR:-$ROOT/build-test}"

bash "$ROOT/scripts/install-deps.sh"

# Every C++ source follows .clang-format (fails before the build when not).
bash "$ROOT/scripts/check-format.sh"

launcher=()
if command -v ccache >/dev/null 2>&1; then
  # Optional: reuses earlier compilations on the same machine.
  export CCACHE_BASEDIR="$ROOT" CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DCMAKE_C_FLAGS_DEBUG=-O0 -DMANUDESK_SANITIZE=ON -DMANUDESK_ODR_CHECK=ON "${launcher[@]}"
cmake --build "$BUILD" --parallel "$(nproc)"

cd "$BUILD"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --parallel "$(nproc)"
