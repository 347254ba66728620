#!/usr/bin/env bash
# Installs Pendra into a temporary prefix and builds the examples against it, with CMake and
# with pkg-config, then runs them.
#   package-test.sh static SOURCE_DIR BUILD_DIR WORK_DIR   installs the already built BUILD_DIR
#   package-test.sh shared SOURCE_DIR -         WORK_DIR   builds the shared libraries first
set -euo pipefail
kind=$1 source_dir=$2 build_dir=$3 work=$4
rm -rf "$work"; mkdir -p "$work"
prefix=$work/prefix
jobs=$(nproc)

fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$kind" = shared ]; then
  build_dir=$work/build
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_APP=OFF -DPENDRA_BUILD_BENCH=OFF >"$work/configure.log"
  cmake --build "$build_dir" -j "$jobs" >"$work/build.log"
fi
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"

for f in include/pendra/engine/pendra.h include/pendra/serialization/peJson.h \
         lib/cmake/Pendra/PendraConfig.cmake lib/cmake/Pendra/PendraConfigVersion.cmake \
         lib/pkgconfig/pendra.pc lib/pkgconfig/pendra-json.pc; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
if [ "$kind" = static ]; then
  for f in bin/pendra-run bin/pendra-testbed; do
    [ -x "$prefix/$f" ] || fail "$f is not installed"
  done
  "$prefix/bin/pendra-run" --list | grep -q 'Pyramid' || fail "the installed pendra-run does not list its scenes"
fi
# Solver internals stay out of the installed headers.
[ ! -e "$prefix/include/pendra/engine/dynamics/peIsland.h" ] || fail "an internal header is installed"

export LD_LIBRARY_PATH=$prefix/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
check_output() { # program expected-regex
  local out
  out=$("$1") || fail "$1 exited with $?: $out"
  grep -Eq "$2" <<<"$out" || fail "$1 printed '$out', expected /$2/"
}

for example in falling-box json-round-trip; do
  case $example in
    falling-box) expect='asleep'; pc=pendra ;;
    json-round-trip) expect='checksums agree'; pc=pendra-json ;;
  esac
  # The package must be found by its version and refuse an incompatible one.
  cmake -S "$source_dir/examples/$example" -B "$work/cmake-$example" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$work/cmake-$example.log" \
    || fail "configuring $example against the package: see $work/cmake-$example.log"
  cmake --build "$work/cmake-$example" -j "$jobs" >>"$work/cmake-$example.log" \
    || fail "building $example with CMake: see $work/cmake-$example.log"
  check_output "$work/cmake-$example/$example" "$expect"

  static=()
  [ "$kind" = static ] && static=(--static)
  flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config "${static[@]}" --cflags --libs "$pc") \
    || fail "pkg-config does not know $pc"
  # shellcheck disable=SC2086
  c++ -std=c++17 -O1 "$source_dir/examples/$example/main.cpp" -o "$work/pc-$example" $flags \
    || fail "building $example with pkg-config flags: $flags"
  check_output "$work/pc-$example" "$expect"
done

mkdir -p "$work/wrong-version"
cat >"$work/wrong-version/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(wrong_version LANGUAGES CXX)
find_package(Pendra 3.0 CONFIG QUIET)
if(Pendra_FOUND)
  message(FATAL_ERROR "a 3.0 request accepted the package")
endif()
CMAKE
cmake -S "$work/wrong-version" -B "$work/wrong-version/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/wrong-version.log" || fail "another major version was accepted"

if [ "$kind" = shared ]; then
  # Every exported name is the library's own, and no solver internal is among them.
  for lib in libpendra.so libpendra-json.so; do
    symbols=$(nm -D --defined-only -C "$prefix/lib/$lib" | cut -d' ' -f3-)
    [ -n "$symbols" ] || fail "$lib exports nothing"
    foreign=$(grep -Ev '^(pe|vtable for pe|typeinfo for pe|typeinfo name for pe)' <<<"$symbols" || true)
    [ -z "$foreign" ] || fail "$lib exports names that are not its own: $(head -5 <<<"$foreign")"
    internal=$(grep -E 'peIsland|peContactSolver|peContactPositionRecord|peContactVelocityConstraint|(peCircle|pePolygon|pePolygonAndCircle|peEdgeAndCircle|peEdgeAndPolygon|peChainAndCircle|peChainAndPolygon)Contact[^a-zA-Z]|peSoftness|peComputeSoftness|pePointMatrix|pePointAngleMatrix|peJsonMemberReader|peJsonDecode|peJsonEncode|peJsonKeepsFiniteMass' <<<"$symbols" || true)
    [ -z "$internal" ] || fail "$lib exports internal names: $(head -5 <<<"$internal")"
  done
fi
echo "package test ($kind) passed"
