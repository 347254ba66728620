# Thin wrapper over the CMake presets: `make run` starts the test application,
# `make test` runs the whole suite (optimised, then under the sanitizers).
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-release test-sanitize test-fuzz fuzz bench bench-deps bench-peers bench-report clean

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

# Benchmarks (docs/performance.md tells what they measure). `make bench` runs the whole suite;
# `make bench-peers` the paired runs against the peer engine, which is installed only for that
# comparison (skipped with a message when its package cannot be had); `make bench-report`
# runs both and regenerates the tables and plots of docs/performance.md.
BENCH_PACKAGES = gnuplot-nox python3 dpkg-dev
PEER_PACKAGES = libchipmunk-dev
bench-deps:
	@missing=""; for p in $(BENCH_PACKAGES) $(PEER_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  echo "Installing:$$missing"; \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq --no-install-recommends $(BENCH_PACKAGES) || exit 1; \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq --no-install-recommends $(PEER_PACKAGES) || \
	    echo "the peer engine's package could not be installed: the peer comparison will be skipped"; \
	fi

bench: build
	build/release/bench/pendra_bench

bench-peers: build bench-deps
	bench/peers/run-peers.sh

bench-report: build bench-deps
	bench/report.py

clean:
	rm -rf build
