# The two set-up commands: `make demo` and `make test`. Everything else is CMake.
BUILD      ?= build
BUILD_SAN  ?= build-san
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
PACKAGES    = cmake ninja-build g++ pkg-config libsqlite3-dev sqlite3 libgtest-dev libgmock-dev \
              libbenchmark-dev tmux locales libwpd-tools groff-base man-db dpkg-dev lintian \
              libpq-dev postgresql iproute2 strace
FUZZ_PACKAGES = clang libclang-rt-14-dev

.PHONY: demo test deps build build-san unit unit-san fuzz package clean

deps:
	@missing=""; for p in $(PACKAGES) $(EXTRA_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    export DEBIAN_FRONTEND=noninteractive; apt-get update && apt-get install -y $$missing </dev/null || exit 1; \
	  else \
	    echo "Missing packages. Install them with:"; echo "  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

build-san: deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQL_SANITIZE=ON -DQL_BENCH=OFF
	cmake --build $(BUILD_SAN) -j $(JOBS)

unit: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) </dev/null

unit-san: build-san
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) </dev/null

test: unit unit-san

# Fuzzing: every fuzz target under libFuzzer for FUZZ_SECONDS each, side by
# side (FUZZ_TARGETS="name ..." picks some). `make test` only replays corpora.
fuzz:
	@$(MAKE) --no-print-directory deps EXTRA_PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQL_FUZZ=ON -DQL_BENCH=OFF
	cmake --build $(BUILD_FUZZ) --target fuzz_targets -j $(JOBS)
	bash fuzz/run_fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

demo: build
	@sh examples/demo/run-demo.sh $(BUILD)

# The Debian package of the release build: $(BUILD)/quillon_VERSION_ARCH.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
