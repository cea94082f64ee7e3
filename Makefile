# Entry points: `make run` launches the application, `make test` runs every test
# (normal build, then AddressSanitizer + UndefinedBehaviorSanitizer build, then
# the engine's suites in a ThreadSanitizer build; the front end beside those two),
# `make bench` runs the benchmarks. Each installs what is missing first.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Prefix of the sanitizer builds' compile step (`make test` lowers their priority
# while the front-end checks run beside them).
BUILD_NICE ?=

.PHONY: deps build build-asan build-tsan run test test-normal test-asan test-tsan test-fend bench fend clean

deps:
	@bash scripts/install-deps.sh

fend:
	@bash scripts/build-fend.sh

build: deps fend
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

build-asan: deps fend
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVLIN_SANITIZE=ON -DTAVLIN_SHELL=ON $(CMAKE_FLAGS)
	$(BUILD_NICE) cmake --build build-asan -j $(JOBS)

# The engine's suites and the request runner only: no window, no front end.
build-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLIN_TSAN=ON -DTAVLIN_SHELL=OFF $(CMAKE_FLAGS)
	$(BUILD_NICE) cmake --build build-tsan -j $(JOBS) --target tavlin_tests

run: build
	bash scripts/run-app.sh

test-normal: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

test-tsan: build-tsan
	TSAN_OPTIONS=second_deadlock_stack=1 \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

test-fend: build
	@bash scripts/test-fend.sh

# The front-end checks need only the normal build: they run beside the sanitizer
# stages, ahead of their compiles (whose priority is lowered so the browser
# tests' timings hold), their output kept until those end so the two do not
# interleave.
test: test-normal
	@status=0; log=build/test-fend.log; \
	bash scripts/test-fend.sh > $$log 2>&1 & fend=$$!; \
	$(MAKE) --no-print-directory BUILD_NICE="nice -n 10" test-asan test-tsan || status=$$?; \
	wait $$fend; fend_status=$$?; \
	echo "== front-end checks"; cat $$log; \
	if [ $$fend_status -ne 0 ]; then echo "front-end checks failed" >&2; status=1; fi; \
	exit $$status

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVLIN_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	bash scripts/run-bench.sh

clean:
	rm -rf build build-asan build-tsan build-bench

# A few minutes of fuzzing the project reader (FUZZ_SECONDS), seeded with forged
# shapes, with clang (installed when missing). Not part of `make test`.
FUZZ_SECONDS ?= 240
.PHONY: fuzz
fuzz: deps
	@bash scripts/install-deps.sh scripts/deps-fuzz.txt
	bash fuzz/run.sh parquet $(FUZZ_SECONDS) tests/data/parquet
