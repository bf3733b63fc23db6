#!/usr/bin/env bash
# Builds everything and runs all tests:
#   0. the folder layering check (scripts/check-layers.sh),
#   1. headless tests built with AddressSanitizer and UBSan (with a few GUI tests, under Xvfb),
#   2. threaded tests built with ThreadSanitizer (under Xvfb),
#   3. the whole suite in the normal build (under Xvfb).
# Exits non-zero when any step fails. Pictures for a person go to build/artifacts/.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
status=0

echo "== Folder layering"
bash scripts/check-layers.sh || status=1

build() {  # dir [cmake args...]
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null && cmake --build "$dir" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- ' 
  return "${PIPESTATUS[0]}"
}

echo "== AddressSanitizer + UBSan: headless tests and the few GUI tests marked for it"
if build build-asan -DVARNEL_SANITIZE=address,undefined; then
  "${xvfb[@]}" ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=1
else
  echo "ASan build failed"; status=1
fi

echo "== ThreadSanitizer: threaded tests"
if build build-tsan -DVARNEL_SANITIZE=thread; then
  if [ "$(ctest --test-dir build-tsan -N | grep -c 'Test *#')" -gt 0 ]; then
    "${xvfb[@]}" ctest --test-dir build-tsan -j "$jobs" --output-on-failure || status=1
  else
    echo "no threaded tests yet"
  fi
else
  echo "TSan build failed"; status=1
fi

echo "== Whole suite"
if build build; then
  "${xvfb[@]}" ctest --test-dir build -j "$jobs" --output-on-failure || status=1
else
  echo "build failed"; status=1
fi
exit $status
