# Thin wrapper over the CMake presets: `make run` builds and starts the test application,
# `make test` runs the whole suite (optimised, then under the sanitizers, then the fuzzer).
# `make build` installs only what building needs; the test tools come with `make test`.
JOBS ?= $(shell nproc)
TESTBED = build/release/app/pendra-testbed

.PHONY: all build-deps deps build run test test-release test-sanitize test-fuzz fuzz bench \
	contact-sheet clean

all: build

# Compiler, CMake and the libraries the engine, the serializer and the application link.
build-deps:
	@tools/install-deps.sh build

# The above and the test tools: GoogleTest, Google Benchmark, Xvfb, xdotool, ImageMagick, clang.
deps:
	@tools/install-deps.sh test

build: build-deps
	cmake --preset release -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_BENCH=OFF
	cmake --build --preset release -j $(JOBS)

run: build
	@if [ ! -x $(TESTBED) ]; then \
	  echo "$(TESTBED) was not built: freeglut, OpenGL or GLU is missing."; exit 1; \
	elif [ -z "$$DISPLAY" ]; then \
	  echo "$(TESTBED) needs an X display; without one, start it under Xvfb:"; \
	  echo "  xvfb-run -s '-screen 0 1024x768x24' $(TESTBED)"; \
	  echo "(xvfb-run comes with the xvfb package, which make deps installs)"; exit 1; \
	else \
	  $(TESTBED); \
	fi

test-release: deps
	cmake --preset release -DPENDRA_BUILD_TESTS=ON -DPENDRA_BUILD_BENCH=ON
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --preset sanitize -j $(JOBS)

test: test-release test-sanitize test-fuzz

# The JSON reader under libFuzzer with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, engine assertions on, for FUZZ_TIME seconds. New
# inputs go to build/fuzz/corpus, a crash, hang or leak to build/fuzz/ and fails.
FUZZ_TIME ?= 120
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-fuzz: deps
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DPENDRA_FUZZ=ON \
	  -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_BENCH=OFF -DPENDRA_BUILD_APP=OFF
	cmake --build build/fuzz --target pendra_fuzz_json -j $(JOBS)
	mkdir -p build/fuzz/corpus
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  build/fuzz/tests/fuzz/pendra_fuzz_json -max_total_time=$(FUZZ_TIME) -timeout=10 \
	  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build/fuzz/ \
	  build/fuzz/corpus tests/fuzz/corpus

fuzz: test-fuzz

bench: deps
	cmake --preset release -DPENDRA_BUILD_BENCH=ON
	cmake --build --preset release --target pendra_bench -j $(JOBS)
	build/release/bench/pendra_bench

# docs/scenes.png: a screenshot of every registered scene a few seconds after it starts, taken
# by the end-to-end test's tour of the scenes in a private X server.
contact-sheet: deps
	cmake --preset release -DPENDRA_BUILD_TESTS=ON
	cmake --build --preset release --target pendra-testbed pendra-panel-layout -j $(JOBS)
	bash tests/app/gui/testbed-gui-test.sh --scenes-only --testbed=$(TESTBED) \
	  --layout=build/release/tests/app/gui/pendra-panel-layout \
	  --artifacts=build/release/tests/app/gui/contact-sheet --contact-sheet=docs/scenes.png

clean:
	rm -rf build
