#!/usr/bin/env bash
# The release archives and their test:
#   release.sh package          the shipped targets of the win32 and native builds, then
#                               package/make_packages.sh into dist/ (./run package)
#   release.sh shipped [SUFFIX] the shipped targets only, in build/PRESET or build/PRESET-SUFFIX
#   release.sh test KIND        the package test (./run test): the archives in dist/ checked as a
#                               user gets them, the packaged DLL run under Wine in the session of
#                               KIND (win32 or wow64) already started; the archives are made again
#                               from the builds in build/PRESET-again, which must give the same
#                               bytes
set -euo pipefail
# shellcheck source=cmake/run_common.sh
source "$(dirname "$0")/../cmake/run_common.sh"

build_shipped() {
  local preset folder
  for preset in win32 native; do
    folder="build/$preset${1:+-$1}"
    echo "== build $preset (the shipped targets) in $folder"
    cmake --preset "$preset" -B "$folder" >/dev/null || return 1
    cmake --build "$folder" -j "$(nproc)" --target varneltiff varneltiff_host || return 1
  done
}

test_package() {
  echo "== test package ($1 prefix)"
  python3 tests/package_test.py --dist dist --builds build/win32-again build/native-again \
    --wine "cmake/wine_run.sh $wine_sessions/$1"
}

case "${1:-}" in
  package)
    cmake/packages.sh install native win32
    build_shipped
    echo "== package"
    package/make_packages.sh build/win32 build/native dist
    ;;
  shipped)
    cmake/packages.sh install native win32
    build_shipped "${2:-}"
    ;;
  test)
    [ $# -eq 2 ] || unknown_verb
    test_package "$2"
    ;;
  --help) help_text ;;
  *) unknown_verb ;;
esac
