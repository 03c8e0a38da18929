#!/usr/bin/env bash
# Line coverage of lzw/ and reader/ from the whole test suite (g++ --coverage and gcov):
#   coverage.sh run   builds the preset coverage, runs its tests and reports each folder's
#                     lines (./run coverage); below 90% of lines it fails
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/run_common.sh"

run_coverage() {
  echo "== build coverage"
  cmake --preset coverage >/dev/null
  cmake --build --preset coverage -j "$(nproc)"
  local build="$root/build/coverage"
  find "$build" -name '*.gcda' -delete
  echo "== test coverage"
  ctest --preset coverage -j "$(nproc)" >"$build/coverage-tests.log" 2>&1 ||
    { tail -20 "$build/coverage-tests.log"; echo "== some tests FAILED under coverage"; return 1; }
  local status=0 folder
  for folder in lzw reader; do
    echo "== line coverage of $folder/"
    # gcov's summary of each source file of the folder's objects: "File 'x'", then "Lines
    # executed:P% of N". Headers are left out (each object would count them again).
    (cd "$build" && gcov -n "$folder/CMakeFiles/$folder.dir/"*.cpp.o) 2>/dev/null |
      awk -v folder="$root/$folder/" '
        /^File / {
          name = $2; gsub("\047", "", name)
          keep = index(name, folder) == 1 && name ~ /\.cpp$/
        }
        keep && /^Lines executed:/ {
          split($2, parts, ":"); percent = parts[2] + 0; lines = $4
          covered = int(percent * lines / 100 + 0.5)
          printf "  %-40s %4d of %4d lines  %6.2f%%\n", substr(name, length(folder) + 1), covered, lines, percent
          total += lines; hit += covered; keep = 0
        }
        END { printf "TOTAL %d of %d lines %.2f%%\n", hit, total, total ? 100 * hit / total : 0 }' |
      tee "$build/$folder-coverage.txt"
    local percent
    percent=$(awk '/^TOTAL/ { print $(NF) }' "$build/$folder-coverage.txt" | tr -d '%')
    if awk -v p="$percent" 'BEGIN { exit !(p >= 90) }'; then
      echo "== $folder/: $percent% of lines (goal 90%)"
    else
      echo "== $folder/: $percent% of lines, BELOW the goal of 90%"
      status=1
    fi
  done
  return $status
}

case "${1:-}" in
  run)
    cmake/packages.sh install coverage
    run_coverage
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
