#!/usr/bin/env bash
# Builds the program and starts the server edition (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- ' || true
if [ -x build/app/Varnel ]; then
  exec build/app/Varnel "$@"
fi
echo "The server window is not built yet: this checkout has the libraries and tests only." >&2
exit 1
