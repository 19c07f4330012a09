# make test   install what is missing, build under ASan+UBSan, run every test
# make frontend  install the web interface's npm packages when the lock changed, build it
# make bench  build optimised and run the benchmarks, the native ones and then the interface's
# make fuzz   build the libFuzzer targets with clang
# make devserver  build and run the stand-in server alone (state in build/run/)
# make shots  a PNG of every module screen of a seeded account, wide and narrow, in build/shots/
# make run    build optimised (build/app) and start the application against the stand-in server
# make run-web  build the interface and the stand-in server and serve the web edition from it
#             (state in build/run/web; WEB_PORT, default 8080; WEB_ADMIN: an admin's e-mail)
# make install / uninstall  the application, its desktop entry and icons (PREFIX, DESTDIR)
# make web-engine  build the browser engine (emscripten) into the interface's sources;
#             make test builds it and runs its tests too (QIRO_WEB_ENGINE=0 leaves the engine out)

JOBS ?= $(shell nproc)
TEST_DIR  := build/test
BENCH_DIR := build/bench
FUZZ_DIR  := build/fuzz
# What a user runs and installs: optimised, no sanitizers, no test harness.
APP_DIR   := build/app
PREFIX    ?= /usr/local
FUZZ_SECONDS ?= 30
# Line tables are all a sanitizer's report needs, and -O1 compiles the fuzz
# tree a quarter faster than -O2 with full debug information.
FUZZ_FLAGS := -O1 -gline-tables-only -DNDEBUG
# The browser engine: its fetched sources, its build, and where the interface
# takes it from (never committed; the desktop never loads it).
WASM_DEPS := build/wasm-deps
WASM_DIR  := build/wasm
ENGINE_BUILT := frontend/src/client/engine/built
# The browser engine is part of make test; QIRO_WEB_ENGINE=0 is the one switch
# that leaves it out, and with it the web edition's journeys (exported: the
# journeys read it, and fail rather than skip when the engine is missing).
QIRO_WEB_ENGINE ?= 1
export QIRO_WEB_ENGINE
# Built before the interface, whose build takes the engine into its assets.
ENGINE_FIRST := $(if $(filter-out 0,$(QIRO_WEB_ENGINE)),web-engine)
# Debian's emscripten finds its node modules (acorn) only through NODE_PATH,
# and runs on Debian's python3 (which it depends on) rather than the first
# on PATH: a shim in front of it, pyenv's say, costs seconds per compile.
EMSCRIPTEN_ENV := NODE_PATH=$${NODE_PATH:-/usr/share/nodejs} EMSDK_PYTHON=$${EMSDK_PYTHON:-/usr/bin/python3}

.PHONY: all deps frontend test build-test app bench fuzz fuzz-run run run-web devserver install uninstall shots clean \
	web-engine web-engine-test

all: build-test

deps:
	@scripts/stage-time.sh deps
	@scripts/install-deps.sh

$(TEST_DIR)/build.ninja: | deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQIRO_SANITIZE=ON -DQIRO_TESTS=ON

# npm ci runs only when node_modules did not come from this very lock file.
frontend: deps
	@scripts/stage-time.sh interface-build
	@cd frontend && hash=$$(sha256sum package-lock.json | cut -d' ' -f1); \
	  if [ "$$(cat node_modules/.package-lock.sha256 2>/dev/null)" != "$$hash" ]; then \
	    npm ci --no-audit --no-fund && echo "$$hash" > node_modules/.package-lock.sha256; \
	  fi
	cd frontend && npm run build

# The native build embeds frontend/dist, so the web interface is built first.
build-test: deps frontend $(TEST_DIR)/build.ninja
	@scripts/stage-time.sh native-build
	cmake --build $(TEST_DIR) -j $(JOBS)

# Each GoogleTest program writes its report here, from which the run ends by
# naming every case that skipped (ctest counts those as passed); a failing
# ctest names them too before it stops the run.
GTEST_REPORTS := $(CURDIR)/$(TEST_DIR)/gtest-reports
# Every Vitest run of make test adds the cases it skipped here, with their notes.
VITEST_SKIPS := $(CURDIR)/$(TEST_DIR)/vitest-skipped.txt
# ... and what failed, which a failing run names as its last lines.
VITEST_FAILS := $(CURDIR)/$(TEST_DIR)/vitest-failed.txt
FUZZ_LOG := $(CURDIR)/$(TEST_DIR)/fuzz-run.log

test: $(ENGINE_FIRST) build-test
	@scripts/stage-time.sh native-tests
	rm -rf $(GTEST_REPORTS)
	: > $(VITEST_SKIPS)
	: > $(VITEST_FAILS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 GTEST_OUTPUT=xml:$(GTEST_REPORTS)/ \
	  ctest --output-on-failure -j $(JOBS) || { $(CURDIR)/scripts/report-gtest-skips.sh $(GTEST_REPORTS); exit 1; }
	@# The fuzz targets build (clang) and run beside the interface's tests,
	@# which spend much of their time waiting on pages; the fuzz log follows.
	@scripts/stage-time.sh interface-tests+fuzz
	@# (its own make notes no stage: its set-up steps are inside this one)
	@QIRO_STAGE_LOG= $(MAKE) --no-print-directory fuzz-run >$(FUZZ_LOG) 2>&1 & fuzz=$$!; \
	  (cd frontend && QIRO_VITEST_SKIPS=$(VITEST_SKIPS) QIRO_VITEST_FAILS=$(VITEST_FAILS) npm test); tests=$$?; \
	  wait $$fuzz; fuzzed=$$?; cat $(FUZZ_LOG); \
	  if [ $$fuzzed != 0 ]; then echo "the fuzz run failed (above)" >&2; fi; \
	  if [ $$tests != 0 ]; then scripts/report-vitest-failures.sh $(VITEST_FAILS); fi; \
	  [ $$tests = 0 ] && [ $$fuzzed = 0 ]
	@scripts/stage-time.sh web-engine-tests
	@if [ "$(QIRO_WEB_ENGINE)" != 0 ]; then QIRO_STAGE_LOG= $(MAKE) --no-print-directory web-engine-test; \
	  else echo "QIRO_WEB_ENGINE=0: the browser engine and the web edition's journeys were left out"; fi
	@scripts/stage-time.sh skipped-cases
	@scripts/report-gtest-skips.sh $(GTEST_REPORTS)
	@scripts/report-vitest-skips.sh $(VITEST_SKIPS)

$(BENCH_DIR)/build.ninja: | deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQIRO_TESTS=OFF -DQIRO_BENCH=ON

# The offline reader's benchmark reads pages saved by chromium (Debian's
# manuals, the interface's screens), captured once into the build folder.
bench: deps frontend $(BENCH_DIR)/build.ninja
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@[ -d $(BENCH_DIR)/mhtml-corpus ] || node bench/capture_mhtml.mjs $(BENCH_DIR)/mhtml-corpus
	@set -e; for b in $(BENCH_DIR)/bench/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  case $$b in */bench_startup|*/bench_answer_road) xvfb-run -a -s "-screen 0 1280x1024x24" "$$b" ;; *) "$$b" ;; esac; \
	done; true
	@# the interface on large accounts, over the optimised bridge and stand-in server
	cd frontend && npm run build && QIRO_BUILD_DIR=$(CURDIR)/$(BENCH_DIR) npm run bench

$(FUZZ_DIR)/build.ninja: | deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIRO_TESTS=OFF -DQIRO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$(FUZZ_FLAGS)" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$(FUZZ_FLAGS)"

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers

# Runs every fuzz target for a bounded time on its committed corpus.
fuzz-run:
	@if ls fuzz/*/ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz && scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS); fi

RUN_DIR := build/run

$(APP_DIR)/build.ninja: | deps
	cmake -S . -B $(APP_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQIRO_TESTS=OFF

app: deps frontend $(APP_DIR)/build.ninja
	cmake --build $(APP_DIR) -j $(JOBS) --target qiro qiro-devserver

# The application against the stand-in server (plain HTTP on loopback, its
# state in build/run/devserver); closing the window stops the server. With
# QIRO_SERVER_URL already set, no stand-in server is started.
run: app
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then echo "make run: no display (set DISPLAY or WAYLAND_DISPLAY)"; exit 1; fi
	@if [ -n "$$QIRO_SERVER_URL" ]; then $(APP_DIR)/desktop/qiro; \
	  else scripts/run-with-devserver.sh $(APP_DIR)/devserver/qiro-devserver $(RUN_DIR)/devserver $(APP_DIR)/desktop/qiro; fi

# The stand-in server on a free port of 127.0.0.1, its state kept in
# build/run/devserver across runs, until Ctrl-C.
devserver: deps $(APP_DIR)/build.ninja
	cmake --build $(APP_DIR) -j $(JOBS) --target qiro-devserver
	scripts/run-with-devserver.sh $(APP_DIR)/devserver/qiro-devserver $(RUN_DIR)/devserver -

# The web edition in a browser: the interface built with the browser engine
# (built first when its files are missing), served by the stand-in server
# beside its API on 127.0.0.1, until Ctrl-C. The address is printed.
WEB_PORT ?= 8080
WEB_ADMIN ?=
run-web: deps $(APP_DIR)/build.ninja
	@[ -f $(ENGINE_BUILT)/calyra_wasm_bg.wasm ] || $(MAKE) --no-print-directory web-engine
	$(MAKE) --no-print-directory frontend
	cmake --build $(APP_DIR) -j $(JOBS) --target qiro-devserver
	mkdir -p $(RUN_DIR)/web
	$(APP_DIR)/devserver/qiro-devserver --state-dir $(RUN_DIR)/web --port $(WEB_PORT) --web frontend/dist \
	  $(if $(WEB_ADMIN),--admin $(WEB_ADMIN))

# The optimised program with its desktop entry and icons, under
# $(DESTDIR)$(PREFIX); uninstall removes exactly those files.
install: app
	DESTDIR="$(DESTDIR)" PREFIX="$(PREFIX)" scripts/install.sh install $(APP_DIR)/desktop/qiro frontend/dist

uninstall:
	DESTDIR="$(DESTDIR)" PREFIX="$(PREFIX)" scripts/install.sh uninstall

# Every module screen of an account seeded through the commands, at 1280×800
# and 700 px wide, on the test bridge and the stand-in server.
shots: deps frontend $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target qiro-test-bridge qiro-devserver
	cd frontend && npm run shots

$(WASM_DIR)/build.ninja: | deps
	$(EMSCRIPTEN_ENV) scripts/fetch-wasm-deps.sh $(WASM_DEPS)
	$(EMSCRIPTEN_ENV) emcmake cmake -S calyra-wasm/web -B $(WASM_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DQIRO_WASM_DEPS=$(CURDIR)/$(WASM_DEPS)

# The engine's module and script, copied where the interface's build hashes
# them into its assets (calyra_wasm_bg-<hash>.wasm).
web-engine: deps $(WASM_DIR)/build.ninja
	@scripts/stage-time.sh web-engine
	$(EMSCRIPTEN_ENV) scripts/fetch-wasm-deps.sh $(WASM_DEPS)
	$(EMSCRIPTEN_ENV) cmake --build $(WASM_DIR) -j $(JOBS)
	mkdir -p $(ENGINE_BUILT)
	cp $(WASM_DIR)/calyra_wasm_bg.wasm $(WASM_DIR)/calyra_wasm.mjs $(ENGINE_BUILT)/

# The engine under node and in chromium, served from its build, and beside
# the desktop's commands on a test bridge and the stand-in server.
web-engine-test: web-engine $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target qiro-test-bridge qiro-devserver
	@: > $(VITEST_FAILS)
	cd frontend && QIRO_ENGINE_DIR=$(CURDIR)/$(WASM_DIR) QIRO_BUILD_DIR=$(CURDIR)/$(TEST_DIR) \
	  QIRO_VITEST_SKIPS=$${QIRO_VITEST_SKIPS:-$(VITEST_SKIPS)} QIRO_VITEST_FAILS=$(VITEST_FAILS) \
	  npx vitest run --project engine || { $(CURDIR)/scripts/report-vitest-failures.sh $(VITEST_FAILS); exit 1; }

clean:
	rm -rf build
