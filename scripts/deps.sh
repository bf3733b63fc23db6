#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, only when missing.
set -euo pipefail
pkgs=(cmake g++ make libwxgtk3.2-dev libgtest-dev zlib1g-dev xvfb xauth xdotool fonts-dejavu-core
      locales util-linux tzdata libx11-dev libcurl4-openssl-dev libssl-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
