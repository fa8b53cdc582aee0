# make run   builds Zorvik and starts it on the sample data in examples/
# make test  builds everything and runs every test headless
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build run test test-sanitize fuzz check-install screenshots bench format format-check clean

# The Debian packages each target needs (scripts/install-deps.sh): `make run` installs
# only what building and running take; a target-specific DEPS reaches its prerequisites.
DEPS = build
deps:
	@./scripts/install-deps.sh $(DEPS)

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@FRESH=$(FRESH) ./scripts/run-examples.sh $(BUILD)

test: DEPS = build test
test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The install tree and the Debian package.
check-install: DEPS = build package
check-install: build
	@./scripts/check-install.sh $(BUILD)

# The pictures in docs/screenshots, taken headless from the program's own windows.
screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target screenshots

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: DEPS = build test sanitize
test-sanitize: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# The fuzz targets, each for FUZZ_SECONDS (30 by default); see fuzz/README.md for long runs.
FUZZ_SECONDS ?= 30
fuzz: DEPS = build fuzz
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORVIK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzzers
	@./fuzz/run-all.sh $(BUILD)-fuzz $(FUZZ_SECONDS)

bench: DEPS = build bench
bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVIK_BUILD_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; done

# Formats every C++ file with .clang-format; format-check fails on unformatted code.
format:
	@./scripts/format.sh

format-check:
	@./scripts/format.sh --check

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-fuzz
