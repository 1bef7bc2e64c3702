#!/usr/bin/env bash
# Installs from Debian's archive what the build, the programs and the tests
# need; does nothing when everything is present already (one question to
# the package database).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libasound2-dev libespeak-ng-dev espeak-ng-data liblz4-dev
  xvfb xauth xdotool x11-utils sox python3 fonts-liberation
  fonts-wine inotify-tools
)
declare -A installed=()
while read -r package want state status; do
  [ "$want $state $status" = "install ok installed" ] && installed[$package]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
