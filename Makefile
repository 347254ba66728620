# Thin wrapper over the CMake presets: `make run` starts the test application,
# `make test` runs the whole suite (optimised, then under the sanitizers).
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-release test-sanitize fuzz bench clean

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

test: test-release test-sanitize

bench: build
	build/release/bench/pendra_bench

clean:
	rm -rf build
