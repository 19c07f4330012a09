# make test   install what is missing, build under ASan+UBSan, run every test
# make frontend  install the web interface's npm packages when the lock changed, build it
# make bench  build optimised and run the benchmarks
# make fuzz   build the libFuzzer targets with clang
# make devserver  build and run the stand-in server alone (state in build/run/)
# make shots  a PNG of every module screen of a seeded account, wide and narrow, in build/shots/

JOBS ?= $(shell nproc)
TEST_DIR  := build/test
BENCH_DIR := build/bench
FUZZ_DIR  := build/fuzz
FUZZ_SECONDS ?= 30

.PHONY: all deps frontend test build-test bench fuzz fuzz-run run devserver shots clean

all: build-test

deps:
	@scripts/install-deps.sh

$(TEST_DIR)/build.ninja: | deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQIRO_SANITIZE=ON -DQIRO_TESTS=ON

# npm ci runs only when node_modules did not come from this very lock file.
frontend: deps
	@cd frontend && hash=$$(sha256sum package-lock.json | cut -d' ' -f1); \
	  if [ "$$(cat node_modules/.package-lock.sha256 2>/dev/null)" != "$$hash" ]; then \
	    npm ci --no-audit --no-fund && echo "$$hash" > node_modules/.package-lock.sha256; \
	  fi
	cd frontend && npm run build

# The native build embeds frontend/dist, so the web interface is built first.
build-test: deps frontend $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)
	cd frontend && npm test
	@$(MAKE) --no-print-directory fuzz-run

$(BENCH_DIR)/build.ninja: | deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQIRO_TESTS=OFF -DQIRO_BENCH=ON

bench: deps $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@set -e; for b in $(BENCH_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done; true

$(FUZZ_DIR)/build.ninja: | deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIRO_TESTS=OFF -DQIRO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Runs every fuzz target for a bounded time on its committed corpus.
fuzz-run:
	@if ls fuzz/*/ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz && scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS); fi

RUN_DIR := build/run

# The application against the stand-in server (plain HTTP on loopback, its
# state in build/run/devserver); closing the window stops the server. With
# QIRO_SERVER_URL already set, no stand-in server is started.
run: deps frontend $(TEST_DIR)/build.ninja
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then echo "make run: no display (set DISPLAY or WAYLAND_DISPLAY)"; exit 1; fi
	cmake --build $(TEST_DIR) -j $(JOBS) --target qiro qiro-devserver
	@if [ -n "$$QIRO_SERVER_URL" ]; then ASAN_OPTIONS=detect_leaks=0 $(TEST_DIR)/desktop/qiro; \
	  else ASAN_OPTIONS=detect_leaks=0 scripts/run-with-devserver.sh $(TEST_DIR)/devserver/qiro-devserver $(RUN_DIR)/devserver $(TEST_DIR)/desktop/qiro; fi

# The stand-in server on a free port of 127.0.0.1, its state kept in
# build/run/devserver across runs, until Ctrl-C.
devserver: deps $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target qiro-devserver
	scripts/run-with-devserver.sh $(TEST_DIR)/devserver/qiro-devserver $(RUN_DIR)/devserver -

# Every module screen of an account seeded through the commands, at 1280×800
# and 700 px wide, on the test bridge and the stand-in server.
shots: deps frontend $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target qiro-test-bridge qiro-devserver
	cd frontend && npm run shots

clean:
	rm -rf build
