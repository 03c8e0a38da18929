#!/usr/bin/env bash
# The fuzz campaigns of the libFuzzer targets listed in fuzz/targets.txt:
#   campaign.sh deep [TARGET...]   the deep campaign (./run fuzz): each target's runs from the
#                                  table, as a 64-bit and a 32-bit program (read_pass32 and so
#                                  on), or only the targets named (TARGET=RUNS for a number of its
#                                  own), one worker per core (FUZZ_WORKERS=N for N); then the
#                                  replay
#   campaign.sh smoke              the smoke run of every target at both widths (./run test)
#   campaign.sh replay             the corpora and the crashers replayed through the DLL under
#                                  Wine with its heap checks on
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/../cmake/run_common.sh"

# The clang presets `fuzz`, and `fuzz32` for the same targets as 32-bit programs, whose size_t has
# 32 bits as in the DLL: corpora grow in build/fuzz/corpus, shared by both widths and seeded from
# the samples, the peer corpus, the hostile files and the crashers; any failing input lands in
# build/fuzz/findings. A target named with 32 (read_pass32) is the 32-bit build of that target.
# Every input must finish within `timeout` seconds (a hang), and no single allocation may exceed
# 64 MiB: the read-pass targets read only images whose output buffer is at most 512 KiB.
fuzz_dir="$root/build/fuzz"
fuzz_targets=()
declare -A fuzz_max_len fuzz_deep_runs fuzz_smoke_64 fuzz_smoke_32
while read -r name max_len deep_runs smoke_64 smoke_32; do
  [[ -z $name || $name == "#"* ]] && continue
  fuzz_targets+=("$name")
  fuzz_max_len[$name]=$max_len
  fuzz_deep_runs[$name]=$deep_runs
  fuzz_smoke_64[$name]=$smoke_64
  fuzz_smoke_32[$name]=$smoke_32
done <fuzz/targets.txt

prepare_fuzz() {
  # The fuzz preset builds everything with clang, the tool and the tests too, so clang's warnings
  # fail the build as g++'s do; fuzz32 builds the targets alone.
  echo "== build fuzz and fuzz32"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)"
  cmake --preset fuzz32 >/dev/null
  cmake --build --preset fuzz32 -j "$(nproc)"
  # Where the kernel runs no 32-bit programs, the qemu-user that Wine's loader runs under
  # (registered by cmake/wine_setup.sh) runs these too.
  if ! ASAN_OPTIONS=detect_leaks=0 "$root/build/fuzz32/bin/fuzz_lzw" -runs=0 >/dev/null 2>&1; then
    echo "== the 32-bit fuzz targets cannot run here" >&2
    return 1
  fi
  local name
  rm -rf "$fuzz_dir/seeds"
  mkdir -p "$fuzz_dir/findings"
  for name in "${fuzz_targets[@]}"; do
    mkdir -p "$fuzz_dir/seeds/$name" "$fuzz_dir/corpus/$name"
  done
  # The samples, and the peer corpus (tiles, differencing, FillOrder 2, and the FM-TOWNS layouts
  # with their 16-colour files and garbage strip counts among it) once the native tests have
  # made it.
  local files=(samples/*.tif)
  [ -d build/native/corpus ] && files+=(build/native/corpus/*.tif)
  "$fuzz_dir/bin/make_seeds" "$fuzz_dir/seeds/read_pass" "$fuzz_dir/seeds/lzw" \
    "$fuzz_dir/seeds/writer" "${files[@]}"
  # The differential target reads the same inputs as the read pass.
  cp "$fuzz_dir/seeds/read_pass/." "$fuzz_dir/seeds/differential/" -r
  # Every input that ever failed is a seed too (named after its target).
  local crasher
  for name in "${fuzz_targets[@]}"; do
    for crasher in tests/data/crashers/"$name"-*; do
      [ -f "$crasher" ] && cp "$crasher" "$fuzz_dir/seeds/$name/"
    done
  done
  return 0
}

# fuzz_target KIND NAME LOG LIMIT...: one libFuzzer run (LIMIT e.g. -runs=N or
# -max_total_time=S), its log in build/fuzz/KIND-LOG.log (KIND smoke or deep, so that a smoke run
# never overwrites the log of a campaign); prints one line of figures and fails on a finding.
fuzz_target() {
  local kind=$1 name=$2 label=$3
  shift 3
  local log="$fuzz_dir/$kind-$label.log" start end status=0 program="$fuzz_dir/bin/fuzz_$name"
  local artifacts="$fuzz_dir/findings/$name-" leaks=1 inputs=()
  if [[ $name == *32 ]]; then
    name=${name%32}
    program="$root/build/fuzz32/bin/fuzz_$name"
    if [ "$(wine_mode)" = emulated ]; then
      # Two things qemu-user does not give a 32-bit program: ptrace, with which the leak checker
      # stops its threads (the program would never end; the native runs still look for leaks),
      # and the listing of a folder whose entries have 64-bit offsets (readdir answers EOVERFLOW,
      # and libFuzzer would start from nothing), so the inputs are named to it in a list.
      leaks=0
      find "$fuzz_dir/corpus/$name" "$fuzz_dir/seeds/$name" -type f | paste -sd, \
        >"$fuzz_dir/$kind-$label.inputs"
      inputs=(-seed_inputs=@"$fuzz_dir/$kind-$label.inputs")
    fi
  fi
  start=$(date +%s)
  ASAN_OPTIONS="detect_leaks=$leaks${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    "$program" "$@" "${inputs[@]}" -detect_leaks=$leaks -timeout=5 -rss_limit_mb=2048 \
    -malloc_limit_mb=64 \
    -max_len="${fuzz_max_len[$name]}" -dict=fuzz/tiff.dict -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$fuzz_dir/corpus/$name" "$fuzz_dir/seeds/$name" \
    >"$log" 2>&1 || status=$?
  end=$(date +%s)
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  fuzz_summary "$label" $status "${runs:-?}" $((end - start)) "" \
    "FINDING after ${runs:-?} runs in $((end - start)) s (exit $status); see $log"
  if [ $status -ne 0 ] && [ $status -ne 72 ]; then
    # The finding: the target's own "finding: " line, the sanitizer's or libFuzzer's ERROR line,
    # a runtime error; not libFuzzer's INFO lines, which hold ": " too.
    grep -m2 -E '^finding: |ERROR: |runtime error: ' "$log" || true
  fi
  return $status
}

# fuzz_summary LABEL STATUS RUNS SECONDS DETAIL FINDING: the one line a run ends with. Status 0 is
# clean, 72 libFuzzer's answer to an interrupt (Ctrl-C: stopped early, nothing found); any other
# status prints FINDING, what the caller says of it.
fuzz_summary() {
  local label=$1 status=$2 runs=$3 seconds=$4 detail=$5 finding=$6
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$label: $runs runs in $seconds s$detail, findings 0"
  elif [ "$status" -eq 72 ]; then
    echo "fuzz_$label: stopped after $runs runs in $seconds s$detail, findings 0"
  else
    echo "fuzz_$label: $finding"
  fi
}

# fuzz_deep NAME RUNS: the campaign of one target, split over one worker per core (or
# FUZZ_WORKERS). The workers share the corpus (libFuzzer reloads it as the others add to it) and
# differ in their seeds; the total is the sum of their runs.
fuzz_deep() {
  local name=$1 total=$2 workers status=0 start end worker runs=0 count
  workers=${FUZZ_WORKERS:-$(nproc)}
  local pids=()
  start=$(date +%s)
  for worker in $(seq 1 "$workers"); do
    fuzz_target deep "$name" "$name-$worker" -runs=$(((total + workers - 1) / workers)) \
      -seed="$worker" &
    pids+=($!)
  done
  local code
  for worker in "${pids[@]}"; do
    code=0
    wait "$worker" || code=$?
    # 72 is an interrupt (stopped early); anything else not 0 is a finding.
    if [ $code -ne 0 ] && [ "$status" -ne 1 ]; then
      status=$([ $code -eq 72 ] && echo 72 || echo 1)
    fi
  done
  end=$(date +%s)
  for worker in $(seq 1 "$workers"); do
    count=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz_dir/deep-$name-$worker.log" |
      tail -1)
    runs=$((runs + ${count:-0}))
  done
  fuzz_summary "$name" "$status" "$runs" $((end - start)) " (workers: $workers)" \
    "$runs runs in $((end - start)) s (workers: $workers), NOT CLEAN (see above)"
  return "$status"
}

# The smoke run of each target for the seconds of the table, two at a time: the 64-bit builds,
# then the 32-bit ones (which replay the corpora and the crashers through the 32-bit build first).
fuzz_smoke() {
  local status=0 runs=() name index first
  prepare_fuzz || return 1
  for name in "${fuzz_targets[@]}"; do runs+=("$name ${fuzz_smoke_64[$name]}"); done
  for name in "${fuzz_targets[@]}"; do runs+=("${name}32 ${fuzz_smoke_32[$name]}"); done
  echo "== fuzz smoke runs, two at a time (target and seconds): ${runs[*]}"
  for ((index = 0; index < ${#runs[@]}; index += 2)); do
    smoke_run "${runs[index]}" &
    first=$!
    if [ $((index + 1)) -lt ${#runs[@]} ]; then smoke_run "${runs[index + 1]}" || status=1; fi
    wait $first || status=1
  done
  return $status
}
# smoke_run "TARGET SECONDS"
smoke_run() {
  local label=${1% *} seconds=${1#* }
  fuzz_target smoke "$label" "$label" -max_total_time="$seconds"
}

# The deep campaign of the targets named, or of every target at both widths, then the replay.
fuzz_campaign() {
  local targets=("$@") status=0 name count
  [ ${#targets[@]} -eq 0 ] && for name in "${fuzz_targets[@]}"; do targets+=("$name" "${name}32"); done
  prepare_fuzz || return 1
  echo "== deep fuzzing, one target at a time, one worker per core: ${targets[*]}"
  # TARGET=RUNS asks for a number of its own (the rest of a campaign that was stopped early).
  for name in "${targets[@]}"; do
    count=
    [[ $name == *=* ]] && count=${name#*=} && name=${name%%=*}
    count=${count:-${fuzz_deep_runs[${name%32}]}}
    fuzz_deep "$name" "$count" || status=1
  done
  replay_through_dll || status=1
  return $status
}

# The corpora and the crashers replayed under Wine with its heap checks on: the read inputs
# through the DLL's import calls, every input through its target's checks built for Windows. A
# heap message from Wine fails the replay even where every check passed.
replay_through_dll() {
  build win32 varneltiff replay_through_dll || return 1
  echo "== replay of the fuzz corpora and crashers under Wine (WoW64), WINEDEBUG=warn+heap"
  local log="$fuzz_dir/replay-wine.log" status=0 start
  start=$(date +%s)
  start_wine wow64 || return 1
  trap stop_wine EXIT
  # With its heap warnings on, Wine marks the end of every block and fills every freed one; the
  # replay walks every heap after each call. First, a planted write past a block must be seen.
  VARNELTIFF_WINEDEBUG=warn+heap run_wine wow64 build/win32/bin/replay_through_dll.exe \
    --check-the-heap-checks >"$fuzz_dir/replay-heap-checks.log" 2>&1 ||
    { echo "Wine's heap checks are not on; see $fuzz_dir/replay-heap-checks.log"; status=1; }
  # A campaign's corpus holds thousands of inputs: up to three hours.
  VARNELTIFF_WINE_TIME_LIMIT=10800 VARNELTIFF_WINEDEBUG=warn+heap run_wine wow64 \
    build/win32/bin/replay_through_dll.exe "Z:$fuzz_dir/corpus" "Z:$root/tests/data/crashers" \
    >"$log" 2>&1 || status=1
  stop_wine
  trap - EXIT
  # Wine warns of every allocation the heap could not make (a refused gigabyte picture): those are
  # answered, not faults.
  grep -a -E '^FAIL|:heap:' "$log" | grep -a -v -m 20 'allocate_region Could not allocate' &&
    status=1
  # A replay that ends without its summary was cut short (its Wine session stopped by another run
  # in the same prefix, say): it checked nothing, so it fails.
  local summary
  summary=$(grep -a 'replayed under Wine' "$log") || { summary='replay: no summary'; status=1; }
  echo "$summary, in $(($(date +%s) - start)) s"
  [ $status -eq 0 ] || echo "the replay FAILED; see $log"
  return $status
}

# The fuzz builds need clang, the replay the Windows build and Wine: each verb installs what it
# needs and prepares Wine itself.
case "${1:-}" in
  deep)
    shift
    cmake/packages.sh install
    cmake/wine_setup.sh prepare ||
      { echo "== Wine is needed for the replay through the DLL" >&2; exit 1; }
    fuzz_campaign "$@"
    ;;
  smoke)
    cmake/packages.sh install fuzz
    # Where the kernel runs no 32-bit programs, this registers the qemu-user that runs them.
    cmake/wine_setup.sh prepare >/dev/null || true
    fuzz_smoke
    ;;
  replay)
    cmake/packages.sh install win32
    cmake/wine_setup.sh prepare
    replay_through_dll
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
