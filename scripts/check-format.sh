#!/usr/bin/env bash
# Fails when a tracked C++ source differs from the style in .clang-format.
# Debian's clang-format (installed by install-deps.sh); CLANG_FORMAT picks another.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CLANG_FORMAT="${CLANG_FORMAT:-clang-format}"

cd "$ROOT"
git ls-files -z '*.cpp' '*.h' | xargs -0 -r "$CLANG_FORMAT" --dry-run --Werror --style=file
echo "check-format: every source follows .clang-format"
