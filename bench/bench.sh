#!/usr/bin/env bash
# Speed and memory against libtiff; the Windows DLL timed under Wine where Wine runs 32-bit
# programs natively, and its instructions counted under qemu-user everywhere:
#   bench.sh run [--quick]   the benchmark (./run bench), on smaller images with --quick
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/../cmake/run_common.sh"

# The qemu-user programs that count instructions: the fast one the Wine stage uses, else the
# release's (slower to start Wine, the same counts). Prints "QEMU-I386 QEMU-X86_64".
counting_qemu() {
  local i386
  i386=$(sed -n 's/^interpreter //p' /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null || true)
  [ -x "$i386" ] || i386=$(cmake/wine_setup.sh qemu) || return 1
  [ -x "${i386/i386/x86_64}" ] || return 1
  echo "$i386 ${i386/i386/x86_64}"
}

# count_instructions OUT LABEL=FILE...: the instructions run inside the plug-in's code for one
# import of each file, by the Windows DLL under Wine and by the Linux build, counted from
# qemu-user's log of every translated block and every run of one (varneltiff_trace_count). Writes
# "LABEL DLL LINUX" lines to OUT. The DLL is traced in one Wine start, split at each call of
# IMPORT_CreateImage; the Linux build in one run per file.
count_instructions() {
  local out=$1 qemu work dll=build/win32/bin/varneltiff.dll start size entry file label
  shift
  read -r -a qemu < <(counting_qemu) || return 1
  work=$(mktemp -d)
  # The DLL loads at its preferred base (the range it prints is checked against it).
  read -r start size < <(i686-w64-mingw32-objdump -h "$dll" | awk '$2 == ".text" { print $4, $3 }')
  entry=$(i686-w64-mingw32-nm "$dll" | awk '$3 == "_IMPORT_CreateImage@8" { print "0x" $1 }')
  mkfifo "$work/log"
  build/native/bin/varneltiff_trace_count "0x$start-$(printf '%#x' $((0x$start + 0x$size)))" \
    "$entry" <"$work/log" >"$work/dll-counts" &
  VARNELTIFF_WINE_TRACE="${qemu[0]} -d in_asm,exec,nochain -dfilter 0x$start+0x$size -D $work/log" \
    run_wine wow64 build/win32/bin/varneltiff_dll_timing.exe --once "${@/=\//=Z:\/}" |
    tr -d '\r' >"$work/dll-range"
  # Should qemu never have opened its log (a failed start), the counter would wait for it
  # forever: a read-write opening of the pipe, which never blocks, lets it end.
  : 3<>"$work/log"
  wait $!
  local index=0 linux
  for file in "$@"; do
    label=${file%%=*}
    index=$((index + 1))
    mkfifo "$work/log-$index"
    build/native/bin/varneltiff_trace_count "$work/range-$index" <"$work/log-$index" \
      >"$work/count-$index" &
    # The reserved range is the 32-bit loader's; a 64-bit program needs the whole space.
    env -u QEMU_RESERVED_VA "${qemu[1]}" -d in_asm,exec,nochain -D "$work/log-$index" \
      build/native/bin/varneltiff_dll_timing --plugin build/native/bin/libvarneltiff.so --once \
      "$file" >"$work/range-$index"
    : 3<>"$work/log-$index"
    wait $!
    linux=$(cat "$work/count-$index")
    echo "$label $(sed -n "${index}p" "$work/dll-counts") ${linux:-0}"
  done >"$out"
  # Counted where the DLL did not load at its preferred base, the figures would be of nothing.
  if ! grep -q "^code 0x$start " "$work/dll-range"; then
    echo "== the DLL did not load at its preferred base; its instructions were not counted" >&2
    : >"$out"
  fi
  rm -rf "$work"
}

# whole_import_rounds FOLDER LABEL=FILE...: the whole import timed on each side in turn, three
# rounds so that each side meets the machine's slow and fast spells alike: libtiff, the Linux
# build and the DLL under Wine, every image on fresh pages. Writes SIDE-ROUND.txt into FOLDER.
whole_import_rounds() {
  local folder=$1 round
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  start_wine wow64
  trap stop_wine EXIT
  for round in 1 2 3; do
    echo "== the whole import, round $round of 3: libtiff, the Linux build, the DLL under Wine"
    "$bench" "${size[@]}" --corpus "$corpus" --whole-libtiff >"$folder/libtiff-$round.txt"
    build/native/bin/varneltiff_dll_timing --plugin build/native/bin/libvarneltiff.so "$@" \
      >"$folder/linux-$round.txt" || true
    run_wine wow64 build/win32/bin/varneltiff_dll_timing.exe "${@/=\//=Z:\/}" | tr -d '\r' \
      >"$folder/dll-$round.txt" || true
  done
  stop_wine
  trap - EXIT
}

# The benchmark, with the files kept in build/bench-corpus so the Windows DLL can be timed on the
# same files under Wine; its figures join the table.
run_bench() {
  size=()
  [ "${1:-}" = "--quick" ] && size=(--quick)
  build native varneltiff varneltiff_bench varneltiff_dll_timing
  bench="build/native/bin/varneltiff_bench"
  corpus="$root/build/bench-corpus"
  local whole=()
  local files=()
  # Under qemu-user the times would be the emulator's, not the DLL's.
  if [ "$(wine_mode)" = native ]; then
    build win32 varneltiff varneltiff_dll_timing
    mapfile -t files < <("$bench" "${size[@]}" --corpus "$corpus" --make-files)
    whole_import_rounds "$corpus/whole-import" "${files[@]}"
    whole=(--whole-import "$corpus/whole-import")
  fi
  # Counted on the smallest images: qemu logs every block the plug-in runs.
  local counts=()
  build native varneltiff_dll_timing varneltiff_trace_count
  build win32 varneltiff varneltiff_dll_timing
  mapfile -t files < <("$bench" --tiny --corpus "$corpus/tiny" --make-files)
  start_wine wow64
  trap stop_wine EXIT
  echo "== counting the instructions of the Windows DLL and of the Linux build under qemu-user"
  if count_instructions "$corpus/instructions.txt" "${files[@]}" &&
    [ -s "$corpus/instructions.txt" ]; then
    counts=(--instruction-counts "$corpus/instructions.txt")
  fi
  stop_wine
  trap - EXIT
  "$bench" "${size[@]}" --corpus "$corpus" "${whole[@]}" "${counts[@]}"
}

case "${1:-}" in
  run)
    cmake/packages.sh install native win32
    cmake/wine_setup.sh prepare || true
    run_bench "${2:-}"
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
