# Two entry points (see README):
#   make run   builds the runtime (Release) and runs a game, the bundled demo by default
#   make test  builds the test configuration (ASan + UBSan) and runs every test
# Both install missing Debian packages first.

GAME ?= build/release/games/demo
ARGS ?=
JOBS ?= $(shell nproc)

.PHONY: deps run release test test-build bench fuzz clean format

deps:
	@bash scripts/install-deps

release: deps
	@cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
	@cmake --build build/release -j $(JOBS)

run: release
	build/release/bin/corvane $(ARGS) $(GAME)

test-build: deps
	@cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=ON >/dev/null
	@cmake --build build/test -j $(JOBS)

test: test-build
	@cd build/test && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bin/bench_*; do echo "== $$b"; $$b; done
	@echo "== bench/idle_cpu.sh"; bash bench/idle_cpu.sh build/bench/bin

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_TESTS=OFF -DCORVANE_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

format:
	@find src tools tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
