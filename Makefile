# Front doors: `make test` and `make run` (see README.md).
JOBS ?= $(shell tools/jobs)
# ccache (when installed) shares its objects between clones of the tree:
# paths are taken relative to the clone, and the build folder is not hashed.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
export CCACHE_MAXSIZE ?= 30G
# The tests' precompiled headers are cached too.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
RELEASE_DIR := build/release
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz

.PHONY: deps test tsan run bench fuzz clean

deps:
	@tools/install-deps

test: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGELVARO_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	# A test that fails is run once more: one failing twice fails the run, and a
	# failure that passed on its second run still shows in the output. An entry
	# without a time limit of its own is stopped after 10 minutes.
	cd $(ASAN_DIR) && ctest --output-on-failure --repeat until-pass:2 --timeout 600 -j $(JOBS)

# The threaded tests under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DGELVARO_TSAN=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target gelvaro_test_programs
	# Without address randomisation: ThreadSanitizer needs its fixed memory layout.
	cd $(TSAN_DIR) && setarch "$$(uname -m)" -R ctest --output-on-failure --repeat until-pass:2 --timeout 600 -j $(JOBS)

run: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGELVARO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	tools/run-game $(RELEASE_DIR)

bench:
	@tools/install-deps bench
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DGELVARO_TESTS=OFF -DGELVARO_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/gelvaro_bench

fuzz:
	@tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGELVARO_TESTS=OFF -DGELVARO_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	# Every target's seeds first: a target that refuses them all at the door fuzzes nothing.
	cd $(FUZZ_DIR) && ctest -L fuzz-seeds --output-on-failure -j $(JOBS)
	tools/run-fuzz $(FUZZ_DIR)

clean:
	rm -rf build
