#!/usr/bin/env bash
# What ./run test runs:
#   test_run.sh all    every preset and every test, as CI runs it
#   test_run.sh presets PRESET... [-- CTEST-ARGUMENTS]
#                      only the presets named (native, asan, win32, coverage), their tests picked
#                      with CTest's own arguments: test_run.sh presets native -- -R 'LzwDecoder\.'
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/../cmake/run_common.sh"

run_tests() {
  local status=0 wine_ready=0 kind
  cmake/packages.sh install
  # New Wine prefixes boot while the native side builds and runs.
  if cmake/wine_setup.sh prepare; then
    wine_ready=1
    mkdir -p build
    for kind in "${wine_kinds[@]}"; do
      cmake/wine_session.sh boot "$wine_sessions/$kind" >"build/wine-boot-$kind.log" 2>&1 &
    done
  fi
  build native
  build asan
  build win32
  echo "== test native"
  ctest --preset native -j "$(nproc)" || status=1
  echo "== benchmark, once on tiny images (it only shows that it works; no timing is checked)"
  if build/native/bin/varneltiff_bench --tiny --benchmark_min_time=0.01 \
    >"$root/build/bench-tiny.log" 2>&1 && tail -4 "$root/build/bench-tiny.log" | grep -q '^memory '
  then
    tail -4 "$root/build/bench-tiny.log"
  else
    echo "the benchmark FAILED:"
    tail -20 "$root/build/bench-tiny.log"
    status=1
  fi
  echo "== test asan"
  ctest --preset asan -j "$(nproc)" || status=1
  # The Wine stages, one for each kind of prefix: one session for its Windows tests and the
  # package test, so that Wine's services start once. The checks of the DLL's tables need no Wine.
  local how start times=""
  if [ $wine_ready -eq 1 ]; then
    echo "== test win32: the DLL's tables"
    ctest --preset win32 -LE wine || status=1
    package/release.sh package || status=1
    package/release.sh shipped again || status=1
    how=$(wine_how)
    wait
    cat build/wine-boot-*.log
    trap stop_wine EXIT
    for kind in "${wine_kinds[@]}"; do
      echo "== test win32: the DLL under Wine in the $kind prefix, $how"
      start=$(date +%s)
      start_wine "$kind" || status=1
      VARNELTIFF_WINE_SESSION_KEPT=1 ctest --preset win32 -L "^wine-$kind\$" || status=1
      # The runner's own count, skipped tests included.
      grep -E '^\[==========\] .* ran|^\[  (PASSED  |SKIPPED |FAILED  )\]' \
        build/win32/Testing/Temporary/LastTest.log | sed "s/^/   windows_tests in $kind: /" || true
      package/release.sh test "$kind" || status=1
      cmake/wine_session.sh stop "$wine_sessions/$kind"
      times+="${times:+, }$kind prefix $(($(date +%s) - start)) s"
    done
    trap - EXIT
    echo "== Wine stages (the Windows tests and the package test), 32-bit programs $how: $times"
  else
    status=1
  fi
  fuzz/campaign.sh smoke || status=1
  if [ $wine_ready -eq 1 ]; then fuzz/campaign.sh replay || status=1; fi
  if [ $status -ne 0 ]; then
    echo "== some tests FAILED"
  else
    echo "== all tests passed"
  fi
  return $status
}

# test_presets PRESET... [-- CTEST-ARGUMENTS]: builds only the presets named and runs their tests,
# picked with CTest's arguments (-R, -L, -E...). The Windows tests start and stop their own Wine
# sessions through CTest's fixtures, in both kinds of prefix; only Wine itself is prepared here.
test_presets() {
  local presets=() preset status=0
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    presets+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  [ ${#presets[@]} -gt 0 ] || { echo "./run test: name a preset before --" >&2; return 2; }
  for preset in "${presets[@]}"; do
    case "$preset" in
      native | asan | win32 | coverage) ;;
      *) echo "./run test: no tests in the preset '$preset' (native, asan, win32 or coverage)" >&2
        return 2 ;;
    esac
  done
  cmake/packages.sh install "${presets[@]}"
  if [[ " ${presets[*]} " == *" win32 "* ]]; then cmake/wine_setup.sh prepare; fi
  for preset in "${presets[@]}"; do build "$preset"; done
  for preset in "${presets[@]}"; do
    echo "== test $preset"
    if [ "$preset" = win32 ]; then
      ctest --preset win32 "$@" || status=1
    else
      ctest --preset "$preset" -j "$(nproc)" "$@" || status=1
    fi
  done
  if [ $status -ne 0 ]; then
    echo "== some tests FAILED"
  else
    echo "== the tests of ${presets[*]} passed"
  fi
  return $status
}

case "${1:-}" in
  all) run_tests ;;
  presets)
    shift
    test_presets "$@"
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
