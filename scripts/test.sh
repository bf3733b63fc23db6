#!/usr/bin/env bash
# Builds everything and runs all tests:
#   0. the folder layering check (scripts/check-layers.sh),
#   1. headless tests built with AddressSanitizer and UBSan (with a few GUI tests, under Xvfb),
#   2. threaded tests built with ThreadSanitizer (under Xvfb),
#   3. the whole suite in the normal build (under Xvfb).
# The whole suite runs on RelWithDebInfo, the optimised build that users run, in
# build/; VARNEL_BUILD_TYPE=Debug runs it on a Debug build in build-debug/ instead.
# The sanitizer steps build Debug (build-asan/, build-tsan/): exact reports, and
# about half the compile time of an optimised sanitizer build.
# Exits non-zero when any step fails. Pictures for a person go to <build folder>/artifacts/.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh || exit 1
jobs=$(nproc)
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
status=0
type=${VARNEL_BUILD_TYPE:-RelWithDebInfo}
suite=build
[ "$type" = RelWithDebInfo ] || suite="build-$(echo "$type" | tr '[:upper:]' '[:lower:]')"

echo "== Folder layering"
bash scripts/check-layers.sh || status=1

build() {  # dir type [cmake args...]
  local dir=$1 buildType=$2; shift 2
  # The type is given explicitly, so a folder that an older checkout configured
  # with another type is switched over too.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$buildType" "$@" >/dev/null &&
    cmake --build "$dir" -j "$jobs" 2>&1 | grep -Ev '^\[ *[0-9]+%\]|^-- '
  return "${PIPESTATUS[0]}"
}

echo "== AddressSanitizer + UBSan (Debug): headless tests and the few GUI tests marked for it"
if build build-asan Debug -DVARNEL_SANITIZE=address,undefined; then
  "${xvfb[@]}" ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=1
else
  echo "ASan build failed"; status=1
fi

echo "== ThreadSanitizer (Debug): threaded tests"
if build build-tsan Debug -DVARNEL_SANITIZE=thread; then
  if [ "$(ctest --test-dir build-tsan -N | grep -c 'Test *#')" -gt 0 ]; then
    "${xvfb[@]}" ctest --test-dir build-tsan -j "$jobs" --output-on-failure || status=1
  else
    echo "no threaded tests yet"
  fi
else
  echo "TSan build failed"; status=1
fi

echo "== Whole suite ($type)"
if build "$suite" "$type"; then
  "${xvfb[@]}" ctest --test-dir "$suite" -j "$jobs" --output-on-failure || status=1
else
  echo "build failed"; status=1
fi
exit $status
