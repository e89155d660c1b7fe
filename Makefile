# The two commands of the README: `make run` and `make test` (and `make bench`,
# `make test-sanitize`, `make fuzz`, `make package`). Each installs what is missing, configures
# and builds before it does its job.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_GENERATOR ?= Ninja
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = fuzz_packet fuzz_jsonrpc fuzz_applier fuzz_http

.PHONY: all deps configure build run test bench clean format test-sanitize fuzz package

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo; fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh "$(BUILD)"

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@bash scripts/bench.sh "$(BUILD)"

# The Debian package (packaging/): BUILD/eventos_VERSION_ARCH.deb.
package: build
	@cmake --build $(BUILD) --target package

# Every test on a build with AddressSanitizer and UndefinedBehaviorSanitizer;
# any finding fails its test (scripts/sanitizers.supp: Qt's own leaks only).
test-sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DEVENTOS_SANITIZE=ON; fi
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers.supp:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# Each libFuzzer target for FUZZ_SECONDS, from its committed seeds
# (fuzz/corpus/TARGET) plus what earlier runs found (FUZZ_BUILD/corpus/TARGET),
# with fuzz/TARGET.dict as its dictionary when there is one, else fuzz/json.dict.
# A crash, leak or sanitizer finding stops the run; the input that caused it
# is left in FUZZ_BUILD/artifacts/TARGET/.
fuzz:
	@bash scripts/install-deps.sh fuzz
	@if [ ! -f $(FUZZ_BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(FUZZ_BUILD) -G "$(CMAKE_GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_COMPILER=clang++-14 -DEVENTOS_FUZZ=ON; fi
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZ_TARGETS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/artifacts/$$t && \
	  echo "== $$t ($(FUZZ_SECONDS) s)" && \
	  QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/sanitizers.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(FUZZ_BUILD)/bin/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=4096 \
	    -max_len=65536 -print_final_stats=1 \
	    -dict=$$(if [ -f fuzz/$$t.dict ]; then echo fuzz/$$t.dict; else echo fuzz/json.dict; fi) \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t/ \
	    $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

clean:
	rm -rf $(BUILD)
