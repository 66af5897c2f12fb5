#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from .clang-format (Debian 12's clang-format 14).
# With --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format check: ${#files[@]} files as .clang-format has them"
