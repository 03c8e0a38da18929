# The release archives, sourced by ./run: the shipped targets of the win32 and native builds, then
# package/make_packages.sh into dist/; and the package test that ./run test runs on them.
# shellcheck shell=bash

# build_shipped [SUFFIX]: the shipped targets of the presets win32 and native, in build/PRESET
# or in build/PRESET-SUFFIX.
build_shipped() {
  local preset folder
  for preset in win32 native; do
    folder="build/$preset${1:+-$1}"
    echo "== build $preset (the shipped targets) in $folder"
    cmake --preset "$preset" -B "$folder" >/dev/null || return 1
    cmake --build "$folder" -j "$(nproc)" --target varneltiff varneltiff_host || return 1
  done
}

run_package() {
  build_shipped || return 1
  echo "== package"
  package/make_packages.sh build/win32 build/native dist
}

# The package test: the archives checked as a user gets them (./run package made them), the
# packaged DLL run under Wine in the session of KIND already started. The archives are made
# again from a second build in other folders (build/PRESET-again), which must give the same bytes.
test_package() {
  echo "== test package ($1 prefix)"
  python3 tests/package_test.py --dist dist --builds build/win32-again build/native-again \
    --wine "cmake/wine_run.sh $wine_sessions/$1"
}
