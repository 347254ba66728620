# Thin wrapper over the CMake presets: `make run` starts the test application,
# `make test` runs the whole suite (optimised, then under the sanitizers).
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-release test-sanitize test-fuzz fuzz fuzz-build fuzz-regression fuzz-long bench clean

all: build

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

run: build
	@if [ -x build/release/app/pendra-testbed ]; then \
	  build/release/app/pendra-testbed; \
	else \
	  echo "Built everything under build/release (the test application is not there yet)."; \
	fi

test-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

test-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --preset sanitize -j $(JOBS)

test: test-release test-sanitize test-fuzz

# The JSON reader under libFuzzer with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer, engine assertions on. test-fuzz first replays every
# reproducer in tests/fuzz/regression, then fuzzes for FUZZ_TIME seconds; fuzz-long
# fuzzes for SECONDS seconds on FUZZ_WORKERS cores. New inputs go to build/fuzz/corpus,
# a crash, hang or leak to build/fuzz/ and fails (docs/json.md: turning a finding into
# a regression case).
FUZZ_TIME ?= 120
SECONDS ?= 1800
FUZZ_WORKERS ?= 6
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
FUZZ_BIN = build/fuzz/tests/fuzz/pendra_fuzz_json
FUZZ_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
FUZZ_OPTIONS = -timeout=10 -rss_limit_mb=2048 -dict=tests/fuzz/json.dict -artifact_prefix=build/fuzz/
fuzz-build: deps
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DPENDRA_FUZZ=ON \
	  -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_BENCH=OFF -DPENDRA_BUILD_APP=OFF
	cmake --build build/fuzz --target pendra_fuzz_json -j $(JOBS)
	mkdir -p build/fuzz/corpus

# Each reproducer runs once, whole (a corpus directory would cut long ones short).
fuzz-regression: fuzz-build
	$(FUZZ_ENV) $(FUZZ_BIN) $(FUZZ_OPTIONS) tests/fuzz/regression/*

test-fuzz: fuzz-regression
	$(FUZZ_ENV) $(FUZZ_BIN) $(FUZZ_OPTIONS) -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	  build/fuzz/corpus tests/fuzz/corpus

fuzz-long: fuzz-regression
	$(FUZZ_ENV) $(FUZZ_BIN) $(FUZZ_OPTIONS) -fork=$(FUZZ_WORKERS) -max_total_time=$(SECONDS) \
	  -print_final_stats=1 build/fuzz/corpus tests/fuzz/corpus

fuzz: test-fuzz

bench: build
	build/release/bench/pendra_bench

clean:
	rm -rf build
