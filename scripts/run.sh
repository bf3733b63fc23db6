#!/usr/bin/env bash
# Builds the program as users run it (optimised, with debug information:
# RelWithDebInfo, in build/) and starts the server edition (arguments are passed on).
# A Debug build is made by hand in a folder of its own (see README.md).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
# The type is given explicitly, so a build/ that an older checkout configured as
# Debug is switched over too.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
cmake --build build -j "$(nproc)" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- '
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
  echo "The build failed." >&2
  exit 1
fi
exec build/editions/Varnel "$@"
