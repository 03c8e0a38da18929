# What every job of ./run shares, sourced by it: the project root, sudo, building a preset, and
# the Wine sessions the Windows programs run in.
# shellcheck shell=bash

root=$(pwd)
# apt-get, the backports suite and binfmt_misc need root: sudo for anyone else.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# build PRESET [TARGET...]: configures and builds a preset, or only the targets named.
build() {
  local preset=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  echo "== build $preset${1:+ ($*)}"
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$(nproc)" "${targets[@]}"
}

# Wine runs in one session per kind of prefix and command (cmake/wine_env.sh): win32, as on
# 32-bit Windows, and wow64, as on 64-bit Windows. A session is its prefix outside the clone, its
# server and an X display, started and stopped by cmake/wine_session.sh; programs run through
# cmake/wine_run.sh. The Windows tests start the same sessions themselves through CTest fixtures.
wine_kinds=(win32 wow64)
wine_sessions="$root/build/win32/wine-session"
start_wine() { cmake/wine_session.sh start "$wine_sessions/$1"; }
stop_wine() {
  local kind
  for kind in "${wine_kinds[@]}"; do cmake/wine_session.sh stop "$wine_sessions/$kind" || true; done
}
# run_wine KIND PROGRAM.exe [ARGUMENTS...]
run_wine() {
  local kind=$1
  shift
  cmake/wine_run.sh "$wine_sessions/$kind" "$@"
}
wine_mode() { (source cmake/wine_env.sh && wine_mode); }
wine_how() { (source cmake/wine_env.sh && wine_how); }
