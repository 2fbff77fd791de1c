# The only commands a user needs; each does its own set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build test run demo bench clean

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
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure --timeout 600

demo: build
	cmake --build $(BUILD) --target demo

run: demo
	cd $(BUILD)/demo/drive_c/FILES && \
	  ZIPNAV_DRIVES="C=$(abspath $(BUILD))/demo/drive_c;Z=/" $(abspath $(BUILD))/bin/zipnav

bench: $(BUILD)/CMakeCache.txt
	@scripts/install-deps.sh bench
	cmake --build $(BUILD) -j$(JOBS)
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
