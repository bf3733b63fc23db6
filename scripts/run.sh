#!/usr/bin/env bash
# Builds the program and starts the server edition (arguments are passed on).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
cmake -S . -B build >/dev/null || exit 1
cmake --build build -j "$(nproc)" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- '
if [ "${PIPESTATUS[0]}" -ne 0 ]; then
  echo "The build failed." >&2
  exit 1
fi
exec build/editions/Varnel "$@"
