# Thin wrapper over the CMake presets: `make run` builds and starts the test application,
# `make test` runs the whole suite (optimised, then under the sanitizers, then the fuzzer).
# `make build` installs only what building needs; the test tools come with `make test`.
JOBS ?= $(shell nproc)
TESTBED = build/release/app/pendra-testbed

.PHONY: all build-deps deps build run test test-release test-sanitize test-tsan test-fuzz fuzz \
	fuzz-build fuzz-regression fuzz-long fuzz-long-snapshot bench bench-build bench-deps bench-peers \
	bench-report bench-workers contact-sheet clean deps-web web serve-web test-web js test-js bench-js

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

# The threaded parts of the engine under ThreadSanitizer: the pool, worlds on several workers
# (every scene and the large worlds against one worker) and worlds stepped from several
# threads at once. A subset, so that a two-core machine finishes it in minutes.
TSAN_TESTS = ThreadPool|WorldWorkers|WorldsOnHostThreads|EverySceneOnWorkers|LargeWorldGoldenOnWorkers|SoftLanes|OneAndFourWorkers
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target pendra_tests_common pendra_tests_dynamics pendra_tests_app
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j $(JOBS) -R '$(TSAN_TESTS)'

test: test-release test-sanitize test-tsan test-fuzz test-web test-js

# Three libFuzzer targets with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer,
# engine assertions on: the JSON reader (pendra_fuzz_json), the engine's own API read as
# sequences of calls with meddling listeners (pendra_fuzz_world) and the snapshot restore
# (pendra_fuzz_snapshot). test-fuzz first replays every reproducer in tests/fuzz/regression,
# tests/fuzz/world-regression and tests/fuzz/snapshot/regression, then fuzzes each for its time
# (FUZZ_TIME, WORLD_FUZZ_TIME, SNAPSHOT_FUZZ_TIME seconds); fuzz-long fuzzes each for SECONDS
# seconds on FUZZ_WORKERS cores (fuzz-long-snapshot the snapshot restore alone). New inputs go
# to build/fuzz/corpus, build/fuzz/world-corpus and build/fuzz/snapshot-corpus, a crash, hang
# or leak to build/fuzz/ and fails (docs/json.md, docs/engine.md: turning a finding into a
# regression case).
FUZZ_TIME ?= 120
WORLD_FUZZ_TIME ?= 60
SNAPSHOT_FUZZ_TIME ?= 60
SECONDS ?= 1800
FUZZ_WORKERS ?= 6
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
FUZZ_BIN = build/fuzz/tests/fuzz/pendra_fuzz_json
WORLD_FUZZ_BIN = build/fuzz/tests/fuzz/pendra_fuzz_world
SNAPSHOT_FUZZ_BIN = build/fuzz/tests/fuzz/pendra_fuzz_snapshot
FUZZ_ENV = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
FUZZ_OPTIONS = -timeout=10 -rss_limit_mb=2048 -dict=tests/fuzz/json.dict -artifact_prefix=build/fuzz/
WORLD_FUZZ_OPTIONS = -timeout=10 -rss_limit_mb=2048 -max_len=1024 -artifact_prefix=build/fuzz/world-
SNAPSHOT_FUZZ_OPTIONS = -timeout=10 -rss_limit_mb=2048 -artifact_prefix=build/fuzz/snapshot-
# Fuzzing keeps to inputs of small worlds, which run many times faster; reproducers run whole.
SNAPSHOT_FUZZ_LENGTH = -max_len=3000
fuzz-build: deps
	cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DPENDRA_FUZZ=ON \
	  -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_BENCH=OFF -DPENDRA_BUILD_APP=OFF
	cmake --build build/fuzz --target pendra_fuzz_json pendra_fuzz_world pendra_fuzz_snapshot \
	  -j $(JOBS)
	mkdir -p build/fuzz/corpus build/fuzz/world-corpus build/fuzz/snapshot-corpus

# Each reproducer runs once, whole (a corpus directory would cut long ones short).
fuzz-regression: fuzz-build
	$(FUZZ_ENV) $(FUZZ_BIN) $(FUZZ_OPTIONS) tests/fuzz/regression/*
	$(FUZZ_ENV) $(WORLD_FUZZ_BIN) $(WORLD_FUZZ_OPTIONS) tests/fuzz/world-regression/*
	$(FUZZ_ENV) $(SNAPSHOT_FUZZ_BIN) $(SNAPSHOT_FUZZ_OPTIONS) tests/fuzz/snapshot/regression/*

test-fuzz: fuzz-regression
	$(FUZZ_ENV) $(FUZZ_BIN) $(FUZZ_OPTIONS) -max_total_time=$(FUZZ_TIME) -print_final_stats=1 \
	  build/fuzz/corpus tests/fuzz/corpus
	$(FUZZ_ENV) $(WORLD_FUZZ_BIN) $(WORLD_FUZZ_OPTIONS) -max_total_time=$(WORLD_FUZZ_TIME) \
	  -print_final_stats=1 build/fuzz/world-corpus tests/fuzz/world-corpus
	$(FUZZ_ENV) $(SNAPSHOT_FUZZ_BIN) $(SNAPSHOT_FUZZ_OPTIONS) $(SNAPSHOT_FUZZ_LENGTH) \
	  -max_total_time=$(SNAPSHOT_FUZZ_TIME) \
	  -print_final_stats=1 build/fuzz/snapshot-corpus tests/fuzz/snapshot/corpus

fuzz-long: fuzz-regression
	$(FUZZ_ENV) $(FUZZ_BIN) $(FUZZ_OPTIONS) -fork=$(FUZZ_WORKERS) -max_total_time=$(SECONDS) \
	  -print_final_stats=1 build/fuzz/corpus tests/fuzz/corpus
	$(FUZZ_ENV) $(WORLD_FUZZ_BIN) $(WORLD_FUZZ_OPTIONS) -fork=$(FUZZ_WORKERS) \
	  -max_total_time=$(SECONDS) -print_final_stats=1 build/fuzz/world-corpus tests/fuzz/world-corpus
	$(FUZZ_ENV) $(SNAPSHOT_FUZZ_BIN) $(SNAPSHOT_FUZZ_OPTIONS) $(SNAPSHOT_FUZZ_LENGTH) -fork=$(FUZZ_WORKERS) \
	  -max_total_time=$(SECONDS) -print_final_stats=1 build/fuzz/snapshot-corpus \
	  tests/fuzz/snapshot/corpus

fuzz-long-snapshot: fuzz-regression
	$(FUZZ_ENV) $(SNAPSHOT_FUZZ_BIN) $(SNAPSHOT_FUZZ_OPTIONS) $(SNAPSHOT_FUZZ_LENGTH) -fork=$(FUZZ_WORKERS) \
	  -max_total_time=$(SECONDS) -print_final_stats=1 build/fuzz/snapshot-corpus \
	  tests/fuzz/snapshot/corpus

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

bench-build: deps
	cmake --preset release -DPENDRA_BUILD_BENCH=ON
	cmake --build --preset release -j $(JOBS)

bench: bench-build
	build/release/bench/pendra_bench

bench-peers: bench-build bench-deps
	bench/peers/run-peers.sh

bench-report: bench-build bench-deps
	bench/report.py

# Only the large worlds on 1, 2, 4 and 8 workers: their table and plot in docs/performance.md.
bench-workers: bench-build bench-deps
	bench/report.py --workers

# The test application as a web page (docs/web.md): WebAssembly from emscripten into build/web.
WEB_SITE = build/web
WEB_JSONCPP = $(CURDIR)/build/web-deps/jsoncpp/prefix
WEB_PORT ?= 8000
# emscripten's JavaScript optimiser finds its modules through NODE_PATH.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs

deps-web:
	@tools/install-deps.sh web

web: deps-web
	$(EMSCRIPTEN_ENV) tools/web/fetch-jsoncpp.sh build/web-deps/jsoncpp
	$(EMSCRIPTEN_ENV) PKG_CONFIG_LIBDIR=$(WEB_JSONCPP)/lib/pkgconfig emcmake cmake -S . -B build/web-cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPENDRA_BUILD_WEB=ON -DCMAKE_FIND_ROOT_PATH=$(WEB_JSONCPP) \
	  -DPENDRA_WEB_SITE_DIR=$(CURDIR)/$(WEB_SITE)
	$(EMSCRIPTEN_ENV) cmake --build build/web-cmake -j $(JOBS)

serve-web: web
	python3 tools/web/serve.py --port $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB_SITE)

# The npm package (docs/js.md) into build/js/pendra, from the web build's configuration.
JS_PACKAGE = build/js/pendra
js: deps-web
	$(EMSCRIPTEN_ENV) tools/web/fetch-jsoncpp.sh build/web-deps/jsoncpp
	$(EMSCRIPTEN_ENV) PKG_CONFIG_LIBDIR=$(WEB_JSONCPP)/lib/pkgconfig emcmake cmake -S . -B build/web-cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPENDRA_BUILD_WEB=ON -DCMAKE_FIND_ROOT_PATH=$(WEB_JSONCPP) \
	  -DPENDRA_WEB_SITE_DIR=$(CURDIR)/$(WEB_SITE) -DPENDRA_JS_PACKAGE_DIR=$(CURDIR)/$(JS_PACKAGE)
	$(EMSCRIPTEN_ENV) cmake --build build/web-cmake --target pendra-js -j $(JOBS)

# The package's tests (docs/js.md): the API under Node's test runner, the 47 scenes' checksums
# against pendra-run, the packed package installed and loaded both ways, the package in headless
# Chromium, and the types with the examples under the TypeScript compiler.
JS_TESTS = tests/bindings/js
test-js: js build-deps $(JS_TESTS)/node_modules/.package-lock.json
	cmake --preset release
	cmake --build --preset release --target pendra-run -j $(JOBS)
	cd $(JS_TESTS) && PENDRA_JS_PACKAGE=$(CURDIR)/$(JS_PACKAGE) PENDRA_RUN=$(CURDIR)/build/release/tools/pendra-run \
	  node --test api.test.mjs safety.test.mjs random.test.mjs scenes.test.mjs package.test.mjs
	PENDRA_JS_PACKAGE=$(CURDIR)/$(JS_PACKAGE) node $(JS_TESTS)/browser.mjs
	$(JS_TESTS)/node_modules/.bin/tsc -p $(JS_TESTS)/tsconfig.json
	cd examples/js && npm install --no-audit --no-fund --offline --loglevel=error && node falling-stack.mjs && \
	  node lockstep.mjs

$(JS_TESTS)/node_modules/.package-lock.json: $(JS_TESTS)/package-lock.json $(JS_TESTS)/package.json | deps-web
	cd $(JS_TESTS) && npm ci --no-audit --no-fund --loglevel=error

# The large worlds through the package in Node beside matter-js, paired in one run, and the
# package's JavaScript-driven stepping against stepping inside the module (docs/performance.md).
# matter-js is installed for this comparison only, from bench/js/package-lock.json.
bench-js: js bench/js/node_modules/.package-lock.json
	PENDRA_JS_PACKAGE=$(CURDIR)/$(JS_PACKAGE) node bench/js/run.mjs $(BENCH_JS_ARGS)

bench/js/node_modules/.package-lock.json: bench/js/package-lock.json bench/js/package.json | deps-web
	cd bench/js && npm ci --no-audit --no-fund --loglevel=error

# The page in headless Chromium, and its checksums against pendra-run of the optimised gcc,
# clang and sanitizer builds.
test-web: web deps tests/web/node_modules/.package-lock.json
	cmake --preset release
	cmake --build --preset release --target pendra-run -j $(JOBS)
	cmake -S . -B build/clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DPENDRA_BUILD_TESTS=OFF -DPENDRA_BUILD_BENCH=OFF
	cmake --build build/clang --target pendra-run -j $(JOBS)
	cmake --preset sanitize
	cmake --build --preset sanitize --target pendra-run -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  node tests/web/run.mjs --site $(WEB_SITE) --server tools/web/serve.py \
	  --runner build/release/tools/pendra-run \
	  --runner build/clang/tools/pendra-run --runner build/sanitize/tools/pendra-run

# The browser driver for test-web, exactly as locked; npm fetches no browser with it.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json tests/web/package.json | deps-web
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error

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
