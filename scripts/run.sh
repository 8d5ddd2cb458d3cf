#!/usr/bin/env bash
# Installs what is needed, builds manudesk and starts it.
# With no settings yet it offers the embedded database file.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${MANUDESK_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/install-deps.sh"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMANUDESK_SANITIZE=OFF -DMANUDESK_ODR_CHECK=OFF
cmake --build "$BUILD" --parallel "$(nproc)" --target manudesk

exec "$BUILD/manudesk" "$@"
