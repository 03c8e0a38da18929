# Speed and memory against libtiff, sourced by ./run bench, and the Windows DLL timed under Wine
# where Wine runs 32-bit programs natively.
# shellcheck shell=bash

# The benchmark, with the files kept in build/bench-corpus so the Windows DLL can be timed on the
# same files under Wine; its figures join the table.
run_bench() {
  local size=()
  [ "${1:-}" = "--quick" ] && size=(--quick)
  build native varneltiff varneltiff_bench
  local bench="build/native/bin/varneltiff_bench" corpus="$root/build/bench-corpus" wine_timing=()
  # Under qemu-user the times would be the emulator's, not the DLL's.
  if [ "$(wine_mode)" = native ]; then
    build win32 varneltiff varneltiff_dll_timing
    local files=()
    mapfile -t files < <("$bench" "${size[@]}" --corpus "$corpus" --make-files)
    start_wine wow64
    trap stop_wine EXIT
    echo "== timing the Windows DLL under Wine (WoW64, as on 64-bit Windows)"
    run_wine wow64 build/win32/bin/varneltiff_dll_timing.exe "${files[@]/=\//=Z:\/}" | tr -d '\r' \
      >"$corpus/wine-timing.txt" || true
    stop_wine
    trap - EXIT
    wine_timing=(--wine-timing "$corpus/wine-timing.txt")
  fi
  "$bench" "${size[@]}" --corpus "$corpus" "${wine_timing[@]}"
}
