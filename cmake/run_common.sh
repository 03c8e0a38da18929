# What every job script shares, sourced by each of them: the project root (the job runs there),
# running as root, building a preset, the Wine sessions the Windows programs run in, and the help.
# shellcheck shell=bash

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
job_script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$root" || exit 1

# as_root COMMAND...: apt-get, the backports suite and binfmt_misc need root; sudo for anyone else.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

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
# shellcheck source=cmake/wine_env.sh
wine_mode() { (source cmake/wine_env.sh && wine_mode); }
# shellcheck source=cmake/wine_env.sh
wine_how() { (source cmake/wine_env.sh && wine_how); }

# help_text: the opening comment of the job script, which names its verbs.
help_text() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$job_script"; }
# unknown_verb: the help on the error stream, and the status of a wrong call.
unknown_verb() {
  help_text >&2
  exit 2
}
