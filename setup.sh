#!/usr/bin/env bash
# One-command set-up on a fresh Debian 12 machine.
#   ./setup.sh play   install packages, build, make the base data set, run the game
#   ./setup.sh test   install packages, build everything with sanitizers, run all tests
# Both are idempotent: installed packages and up-to-date builds are skipped.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake pkg-config git
  libsdl1.2-dev libsdl-mixer1.2-dev libpng-dev liblzf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zdbsp xvfb xauth libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
  clang libclang-rt-dev lua5.1)

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# QVR2_JOBS caps the parallel build and test jobs (default: one per CPU).
jobs() { echo "${QVR2_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

build() { # build-dir cmake-args...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

case "${1:-}" in
  play)
    install_packages
    build build/release -DCMAKE_BUILD_TYPE=Release -DQVR2_TESTS=OFF -DQVR2_BENCHMARKS=OFF
    shift
    if [ -d build/release/data ]; then export QVR2WADDIR="${QVR2WADDIR:-$PWD/build/release/data}"; fi
    exec build/release/qvr2 "$@"
    ;;
  test)
    install_packages
    build build/test -DCMAKE_BUILD_TYPE=Debug -DQVR2_SANITIZE=ON
    cd build/test
    # The three-minute network game (label "long") runs here too; the
    # ten-minute soak skips itself unless QVR2_SOAK is set.
    ctest --output-on-failure -j "$(jobs)" --timeout 600
    ;;
  *)
    echo "usage: $0 play [game arguments] | test" >&2
    exit 2
    ;;
esac
