#!/usr/bin/env bash
# The demo: the bundled samples converted with the reference host tool.
#   demo.sh run            the Windows build under Wine (./run demo), or the Linux build where
#                          Wine cannot run it
#   demo.sh run --native   the Linux build
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/../cmake/run_common.sh"

# The main job: how the plug-in reads each sample and the report of one shown, every sample
# imported to PNG, every PNG exported back with each conversion method and imported again, and a
# table of what happened. The Windows build
# runs in the 64-bit prefix, as a 32-bit host runs on 64-bit Windows.
run_demo() {
  local mode=$1 tool runner=()
  if [ "$mode" = wine ]; then
    build win32 varneltiff varneltiff_host
    tool="build/win32/bin/varneltiff.exe"
    runner=(run_wine wow64)
    echo "== the Windows tool and DLL under Wine (WoW64), 32-bit programs $(wine_how)"
    start_wine wow64
    trap stop_wine EXIT
  else
    build native varneltiff varneltiff_host
    tool="build/native/bin/varneltiff"
  fi
  local out="$root/out"
  rm -rf "$out"
  mkdir -p "$out/png" "$out/tif" "$out/back"
  # The conversion setting of this demo stays in out/, not in the user's own settings.
  export XDG_CONFIG_HOME="$out/config"
  local failures=0 table=()
  echo "== how the plug-in reads each sample"
  "${runner[@]}" "$tool" check samples/*.tif || failures=$((failures + 1))
  echo "== the plug-in's report of samples/towns-16colours.tif, laid out as the FM-TOWNS writes it"
  "${runner[@]}" "$tool" info samples/towns-16colours.tif || failures=$((failures + 1))
  echo "== import samples/*.tif into out/png"
  "${runner[@]}" "$tool" -q import samples/*.tif -d "$out/png" || failures=$((failures + 1))
  local names=("full colour" "256 colours if possible" "optimised 256" "Windows palette")
  for png in "$out"/png/*.png; do
    local name
    name=$(basename "$png" .png)
    for method in 0 1 2 3; do
      local tif="$out/tif/$name-m$method.tif" result="ok"
      if ! "${runner[@]}" "$tool" -q export "$png" -o "$tif" --method "$method"; then
        result="EXPORT FAILED"
      elif ! "${runner[@]}" "$tool" -q import "$tif" -o "$out/back/$name-m$method.png"; then
        result="RE-IMPORT FAILED"
      fi
      [ "$result" = ok ] || failures=$((failures + 1))
      local size="-"
      [ -f "$tif" ] && size=$(stat -c %s "$tif")
      table+=("$(printf '%-24s %-24s %10s  %s' "$name" "${names[$method]}" "$size" "$result")")
    done
  done
  [ "$mode" = wine ] && { stop_wine; trap - EXIT; }
  echo "== exported back and imported again"
  printf '%-24s %-24s %10s  %s\n' "sample" "method" "bytes" "result"
  printf '%s\n' "${table[@]}"
  echo "== PNGs in out/png (imports) and out/back (round trips)"
  if [ $failures -ne 0 ]; then
    echo "== demo: $failures step(s) FAILED"
    return 1
  fi
  echo "== demo: everything converted"
}

case "${1:-}" in
  run)
    if [ "${2:-}" = "--native" ]; then
      cmake/packages.sh install native
      run_demo native
    else
      cmake/packages.sh install native win32
      if cmake/wine_setup.sh prepare; then
        run_demo wine
      else
        echo "== Wine cannot run the Windows build here: running the demo with the Linux build."
        run_demo native
      fi
    fi
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
