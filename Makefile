# SPDX-License-Identifier: GPL-3.0-or-later
#   make        the program alone (build/mutatesto)
#   make run    the program alone, then starts it (needs a graphical session)
#   make build  the program, every test and the benchmarks
#   make test   make build, then every test through CTest
#   make bench  the benchmarks (see scripts/run-benchmarks)
# SANITIZE=1 builds into build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer.
BUILD_DIR := $(if $(SANITIZE),build-sanitize,build)
CMAKE_FLAGS := -G Ninja $(if $(SANITIZE),-DMUTATESTO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug,)
JOBS ?= 2

.DEFAULT_GOAL := program
.PHONY: bootstrap configure program build run test bench clean

bootstrap:
	@scripts/bootstrap

$(BUILD_DIR)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

configure: bootstrap $(BUILD_DIR)/build.ninja

program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target mutatesto

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	@scripts/run-program $(BUILD_DIR)/mutatesto

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@scripts/run-benchmarks $(BUILD_DIR)

clean:
	rm -rf build build-sanitize
