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

# The installed package: install the default build into a temporary prefix and build the example
# program against it, as another project would use the library.
if [[ " ${presets[*]} " == *" default "* ]]; then
  echo "=== installed package"
  scratch="$(mktemp -d)"
  trap 'rm -rf "${scratch}"' EXIT
  cmake --install build/default --prefix "${scratch}/prefix"
  cmake -S examples/list_lines -B "${scratch}/list_lines" -G Ninja \
    -DCMAKE_PREFIX_PATH="${scratch}/prefix"
  cmake --build "${scratch}/list_lines"
fi
