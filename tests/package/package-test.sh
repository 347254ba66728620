#!/usr/bin/env bash
# Pendra as its users meet it. Each mode builds small programs against the library by one
# route and runs them:
#   package-test.sh static     SOURCE_DIR BUILD_DIR WORK_DIR  installs the already built BUILD_DIR;
#                                       find_package with and without components, pkg-config --static
#   package-test.sh shared     SOURCE_DIR -         WORK_DIR  builds shared libraries first;
#                                       find_package, pkg-config with the rpath docs/install.md gives
#   package-test.sh subproject SOURCE_DIR -         WORK_DIR  add_subdirectory and FetchContent
#   package-test.sh headers    SOURCE_DIR BUILD_DIR WORK_DIR  each installed header compiles alone
#                                       under the users' warning flags, gcc and clang
set -euo pipefail
kind=$1 source_dir=$2 build_dir=$3 work=$4
rm -rf "$work"; mkdir -p "$work"
prefix=$work/prefix
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

fail() { echo "FAIL: $*" >&2; exit 1; }

check_output() { # program expected-regex
  local out
  out=$("$1") || fail "$1 exited with $?: $out"
  grep -Eq "$2" <<<"$out" || fail "$1 printed '$out', expected /$2/"
}

# consumer NAME ARGS...: configures, builds and runs the consumer project of this folder.
consumer() {
  local name=$1; shift
  local dir=$work/consumer-$name
  cmake -S "$source_dir/tests/package/consumer" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    -DPENDRA_SOURCE="$source_dir" "$@" >"$dir.log" 2>&1 \
    || fail "configuring the $name consumer: see $dir.log"
  cmake --build "$dir" -j "$jobs" >>"$dir.log" 2>&1 || fail "building the $name consumer: see $dir.log"
  local program
  for program in "$dir"/falling-box-*; do check_output "$program" 'asleep'; done
  for program in "$dir"/json-round-trip-*; do
    [ -x "$program" ] && check_output "$program" 'checksums agree'
  done
  return 0
}

install_build() {
  cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"
}

if [ "$kind" = subproject ]; then
  # The serializer on request, and the install of the parent holds only its own files.
  consumer subdirectory -DROUTE=subdirectory -DJSON=ON -DJSON_FOR_PENDRA=ON
  cmake --install "$work/consumer-subdirectory" --prefix "$work/parent-prefix" >/dev/null
  extra=$(cd "$work/parent-prefix" && find . -type f ! -path ./bin/falling-box-Pendra)
  [ -z "$extra" ] || fail "a subproject added install rules to its parent: $extra"
  # By default a subproject is the engine alone.
  consumer fetchcontent -DROUTE=fetchcontent -DJSON=OFF
  echo "package test (subproject) passed"
  exit 0
fi

if [ "$kind" = headers ]; then
  install_build
  include=$prefix/include/pendra
  warnings=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wfloat-equal -Werror)
  compilers=(g++)
  command -v clang++ >/dev/null && compilers+=(clang++)
  [ ${#compilers[@]} -eq 2 ] || echo "note: clang++ is missing; headers checked with g++ only"
  count=0
  while IFS= read -r header; do
    relative=${header#"$include"/}
    printf '#include "%s"\n#include "%s"\n' "$relative" "$relative" >"$work/one.cpp"
    for compiler in "${compilers[@]}"; do
      extra=()
      [ "$compiler" = clang++ ] && extra=(-Wdouble-promotion)
      # No jsoncpp include path: the serializer's header must not need it.
      "$compiler" -std=c++17 -fsyntax-only "${warnings[@]}" "${extra[@]}" -I"$include" \
        "$work/one.cpp" >"$work/one.log" 2>&1 \
        || fail "$relative does not compile alone under $compiler ${warnings[*]} ${extra[*]}: $(head -20 "$work/one.log")"
    done
    count=$((count + 1))
  done < <(find "$include" -name '*.h' | sort)
  [ "$count" -gt 20 ] || fail "only $count headers are installed"
  # pendra.h is the user's interface: it names no allocator, broad-phase, contact bookkeeping
  # or narrow-phase routine. (peWorld.h still reaches some of them: the world holds them.)
  for internal in peBlockAllocator.h peStackAllocator.h peBroadPhase.h peDynamicTree.h \
                  peContactManager.h peContactTable.h peCollidePolygon.h peCollideCircle.h \
                  peCollideEdge.h peShapeOverlap.h peGrowableStack.h peTimeStep.h; do
    ! grep -q "/$internal\"" "$include/engine/pendra.h" || fail "engine/pendra.h includes $internal"
  done
  ! grep -rqE '^#include <json/' "$include/serialization" || fail "peJson.h includes jsoncpp"
  echo "package test (headers: $count, ${compilers[*]}) passed"
  exit 0
fi

if [ "$kind" = shared ]; then
  build_dir=$work/build
  cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_APP=OFF -DPENDRA_BUILD_BENCH=OFF >"$work/configure.log"
  cmake --build "$build_dir" -j "$jobs" >"$work/build.log"
fi
install_build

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
if command -v doxygen >/dev/null; then
  # The reference is installed, grouped by module, without the engine's internals.
  api=$prefix/share/doc/pendra/api
  [ -f "$api/index.html" ] || fail "the API reference is not installed under share/doc/pendra/api"
  for group in world shapes joints queries json hooks; do
    [ -f "$api/group__$group.html" ] || fail "the API reference has no module '$group'"
  done
  for internal in classpeBroadPhase classpeContactManager classpeBlockAllocator classpeIsland; do
    [ ! -e "$api/$internal.html" ] || fail "the API reference documents the internal $internal"
  done
fi
[ -f "$prefix/share/doc/pendra/LICENSE" ] || fail "the licence is not installed"
# Solver internals stay out of the installed headers.
[ ! -e "$prefix/include/pendra/engine/dynamics/peIsland.h" ] || fail "an internal header is installed"

for example in falling-box json-round-trip; do
  case $example in
    falling-box) expect='asleep'; pc=pendra ;;
    json-round-trip) expect='checksums agree'; pc=pendra-json ;;
  esac
  # The examples as they stand, found by their version.
  cmake -S "$source_dir/examples/$example" -B "$work/cmake-$example" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$work/cmake-$example.log" \
    || fail "configuring $example against the package: see $work/cmake-$example.log"
  cmake --build "$work/cmake-$example" -j "$jobs" >>"$work/cmake-$example.log" \
    || fail "building $example with CMake: see $work/cmake-$example.log"
  check_output "$work/cmake-$example/$example" "$expect"

  # pkg-config exactly as docs/install.md writes it: static with --static, shared with the
  # rpath, and no LD_LIBRARY_PATH.
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  if [ "$kind" = static ]; then
    flags=$(pkg-config --static --cflags --libs "$pc") || fail "pkg-config does not know $pc"
  else
    flags="$(pkg-config --cflags --libs "$pc") -Wl,-rpath,$(pkg-config --variable=libdir "$pc")" \
      || fail "pkg-config does not know $pc"
  fi
  # shellcheck disable=SC2086
  c++ -std=c++17 -O1 "$source_dir/examples/$example/main.cpp" -o "$work/pc-$example" $flags \
    || fail "building $example with pkg-config flags: $flags"
  check_output "$work/pc-$example" "$expect"
  unset PKG_CONFIG_PATH
done

# find_package with each set of components, both spellings of the targets.
consumer package-all -DROUTE=package -DCMAKE_PREFIX_PATH="$prefix" -DJSON=ON
consumer package-engine -DROUTE=package -DCMAKE_PREFIX_PATH="$prefix" -DCOMPONENTS=engine
consumer package-json -DROUTE=package -DCMAKE_PREFIX_PATH="$prefix" -DCOMPONENTS=json -DJSON=ON
consumer package-both -DROUTE=package -DCMAKE_PREFIX_PATH="$prefix" "-DCOMPONENTS=engine;json" -DJSON=ON

mkdir -p "$work/refusals"
cat >"$work/refusals/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.21)
project(refusals LANGUAGES CXX)
find_package(Pendra 3.0 CONFIG QUIET)
if(Pendra_FOUND)
  message(FATAL_ERROR "a 3.0 request accepted the package")
endif()
find_package(Pendra CONFIG QUIET COMPONENTS engine physics)
if(Pendra_FOUND)
  message(FATAL_ERROR "a request for an unknown component accepted the package")
endif()
CMAKE
cmake -S "$work/refusals" -B "$work/refusals/build" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/refusals.log" 2>&1 || fail "another major version or an unknown component was accepted"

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
