#!/usr/bin/env bash
# The Debian packages the builds and tests need, installed with apt-get when missing, with a
# fallback for a mirror caught in the middle of a sync:
#   packages.sh install             what every job of ./run needs
#   packages.sh install PRESET...   only what those presets need (native, asan, coverage, win32,
#                                   fuzz, fuzz32): the Windows side for win32, clang for fuzz
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/run_common.sh"

# The Windows side needs the i386 architecture.
packages=(
  cmake make g++ git python3
  g++-mingw-w64-i686-posix wine wine32:i386 wine64
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth imagemagick fonts-ipafont-gothic locales
  clang libclang-rt-14-dev g++-multilib
  libtiff-tools libtiff-dev libstb-dev zlib1g-dev libz-mingw-w64-dev
  zip shellcheck
)
# What only the Windows build and its Wine sessions need, and what only the fuzz builds need:
# `./run test native` (or asan, or coverage) goes without them.
windows_packages=(g++-mingw-w64-i686-posix wine wine32:i386 wine64 xvfb xauth fonts-ipafont-gothic
  locales libz-mingw-w64-dev)
fuzz_packages=(clang libclang-rt-14-dev g++-multilib)

# install_packages [PRESET...]: what every command needs, or only what the presets named need.
install_packages() {
  local missing=() package wanted=("${packages[@]}")
  if [ $# -gt 0 ]; then
    local left_out=" "
    [[ " $* " == *" win32 "* ]] || left_out+="${windows_packages[*]} "
    [[ " $* " == *" fuzz"* ]] || left_out+="${fuzz_packages[*]} "
    wanted=()
    for package in "${packages[@]}"; do
      [[ $left_out == *" $package "* ]] || wanted+=("$package")
    done
  fi
  for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  local update_log
  update_log=$(mktemp)
  as_root apt-get update -qq >"$update_log" 2>&1 || true
  if DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"; then
    rm -f "$update_log"
    return 0
  fi
  # A mirror caught in the middle of a sync serves one index (often the i386 security list) with
  # the wrong size; then the i386 libraries cannot match the amd64 ones already installed from
  # the security suite. The release's own suite has a matching set of both.
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if grep -q 'Mirror sync in progress' "$update_log" && [ -n "$codename" ]; then
    echo "== apt: a package index failed to download (the mirror is syncing):"
    grep -E '^(E|Err):' "$update_log" | head -n 4 | sed 's/^/   /'
    echo "   installing from the $codename suite alone instead"
    rm -f "$update_log"
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
      -t "$codename" "${missing[@]}" && return 0
  fi
  rm -f "$update_log"
  echo "== could not install: ${missing[*]}" >&2
  return 1
}

case "${1:-}" in
  install)
    shift
    install_packages "$@"
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
