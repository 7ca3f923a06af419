#!/usr/bin/env bash
# Builds the Debug test build with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors), libmorlo.so included, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=${MORLO_JOBS:-$(nproc)}  # several builds at once on one machine set fewer
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DMORLO_SANITIZE=ON -DMORLO_WERROR=ON -DMORLO_BENCH=OFF -DMORLO_JNI=ON >/dev/null
cmake --build build/test -j"$jobs"
cd build/test
ctest --output-on-failure -j"$jobs"
