#!/usr/bin/env bash
# Formats every C++ source and header of the tree with .clang-format (Debian's clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cc' '*.h' | xargs clang-format -i
