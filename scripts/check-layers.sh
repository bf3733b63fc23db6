#!/usr/bin/env bash
# Checks the folder layering: a library's sources include headers only from its
# own folder or from folders that come before it in VARNEL_LAYERS (the top
# CMakeLists.txt). Headers are included by bare name, so each header name must be
# unique across the library folders. Exits non-zero and names each offending line.
set -uo pipefail
cd "$(dirname "$0")/.."
layers=($(sed -n 's/^set(VARNEL_LAYERS \(.*\))$/\1/p' CMakeLists.txt) editions)
if [ "${#layers[@]}" -lt 2 ]; then echo "check-layers: no VARNEL_LAYERS in CMakeLists.txt"; exit 1; fi

declare -A rank owner
for i in "${!layers[@]}"; do
  rank[${layers[$i]}]=$i
  for h in "${layers[$i]}"/*.h; do
    [ -e "$h" ] || continue
    name=$(basename "$h")
    if [ -n "${owner[$name]:-}" ]; then
      echo "check-layers: header $name is in both ${owner[$name]}/ and ${layers[$i]}/"; status=1
    fi
    owner[$name]=${layers[$i]}
  done
done

status=${status:-0}
for dir in "${layers[@]}"; do
  for f in "$dir"/*.cpp "$dir"/*.h; do
    [ -e "$f" ] || continue
    while IFS=: read -r line inc; do
      name=$(sed 's/.*#include "\([^"]*\)".*/\1/' <<<"$inc")
      name=$(basename "$name")
      from=${owner[$name]:-}
      [ -n "$from" ] || continue
      if [ "${rank[$from]}" -gt "${rank[$dir]}" ]; then
        echo "check-layers: $f:$line includes $name from $from/, which stands above $dir/"
        status=1
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$f")
  done
done
[ "$status" -eq 0 ] && echo "check-layers: ${#layers[@]} folders in order, no upward include"
exit "$status"
