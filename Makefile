# The only commands a user needs; each does its own set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all build test run demo bench clean fuzz fuzz-smoke tsan install package

all: build

$(BUILD)/CMakeCache.txt:
	@scripts/install-deps.sh build
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	@scripts/install-deps.sh build
	cmake --build $(BUILD) -j$(JOBS)

test: $(BUILD)/CMakeCache.txt
	@scripts/install-deps.sh test
	cmake --build $(BUILD) -j$(JOBS)
	$(MAKE) fuzz-smoke
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure --timeout 600
	$(MAKE) tsan

demo: build
	cmake --build $(BUILD) --target demo

run: demo
	cd $(BUILD)/demo/drive_c/FILES && \
	  ZIPNAV_DRIVES="C=$(abspath $(BUILD))/demo/drive_c;Z=/" $(abspath $(BUILD))/bin/zipnav

bench: $(BUILD)/CMakeCache.txt
	@scripts/install-deps.sh bench
	cmake --build $(BUILD) -j$(JOBS)
	bench/run.sh $(BUILD)

# zipnav in PREFIX/bin, its tools in PREFIX/libexec/zipnav (stripped, build IDs kept), data
# files and man pages in share.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package, zipnav_VERSION_ARCH.deb here: apt-get install ./zipnav_*.deb
package: build
	@scripts/install-deps.sh package
	rm -f $(BUILD)/package/zipnav_*.deb
	cpack --config $(BUILD)/CPackConfig.cmake -B $(abspath $(BUILD))/package
	mv $(BUILD)/package/zipnav_*.deb .

# libFuzzer targets (clang, sanitizers) in a build of their own.
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 600
SMOKE_SECONDS ?= 30

$(FUZZ_BUILD)/CMakeCache.txt:
	@scripts/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S fuzz -B $(FUZZ_BUILD)

fuzz: $(FUZZ_BUILD)/CMakeCache.txt
	@scripts/install-deps.sh fuzz
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every fuzzer at once for a bounded time (about a minute with the build): part of test.
# A fixed seed over a fresh corpus walks the same inputs on every machine, so the smoke run
# in CI repeats what passed here; `make fuzz` explores with fresh seeds.
fuzz-smoke: $(FUZZ_BUILD)/CMakeCache.txt
	@scripts/install-deps.sh fuzz
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	rm -rf $(FUZZ_BUILD)/corpus
	FUZZ_SEED=1 fuzz/run.sh $(FUZZ_BUILD) $(SMOKE_SECONDS)

# The threaded code's tests under ThreadSanitizer, in a build of its own with only the targets
# they need (about a minute and a half with the build at JOBS=5): part of test. The tests are
# listed when they run, inside the run's setarch, not by the build.
TSAN_BUILD ?= $(BUILD)-tsan
TSAN_FLAGS = -fsanitize=thread

$(TSAN_BUILD)/CMakeCache.txt:
	@scripts/install-deps.sh test
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST

tsan: $(TSAN_BUILD)/CMakeCache.txt
	@scripts/install-deps.sh test
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target test_tools_pkzip test_tools_pkunzip test_tools_pkzipfix \
	  test_tools_ziplib test_tools_toolcli test_tools_process test_platform_dos
	scripts/tsan-tests.sh $(TSAN_BUILD) -j$(JOBS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(TSAN_BUILD)
