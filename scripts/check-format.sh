#!/usr/bin/env bash
# Fails when a C++ source or header of the tree is not formatted as .clang-format says (Debian's
# clang-format). Run scripts/format.sh to fix it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror
echo "formatting: every C++ file as .clang-format says"
