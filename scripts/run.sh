#!/usr/bin/env bash
# Sets up, builds the program and the sample program folder, and starts the program in it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSK_TESTS=OFF >/dev/null
cmake --build "$build"
if [ -x "$build/src/trivelka" ]; then
  if cmake --build "$build" --target sample 2>/dev/null; then
    cd "$build/sample"
    exec "$build/src/trivelka"
  fi
fi
echo "Built in $build:"
find "$build" -maxdepth 3 -type f -executable -not -path '*/CMakeFiles/*' | sort
