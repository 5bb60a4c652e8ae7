#!/usr/bin/env bash
# Builds and runs the whole test suite, by default with both presets: the normal build and the
# AddressSanitizer + UndefinedBehaviorSanitizer build. Pass preset names to run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan)
for preset in "${presets[@]}"; do
  echo "=== preset ${preset}"
  cmake --preset "${preset}"
  cmake --build --preset "${preset}"
  QT_QPA_PLATFORM=offscreen ctest --preset "${preset}"
done
