# zmenu: the two commands are `make demo` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows

APT_PACKAGES := cmake g++ make libncurses-dev libcrypt-dev libgtest-dev libgmock-dev tmux python3 \
  clang libclang-rt-14-dev clang-tidy locales man-db mtools \
  g++-mingw-w64-x86-64-posix wine wine64 libxcrypt-source googletest
APT_LINE := apt-get update && apt-get install -y --no-install-recommends $(APT_PACKAGES)

.PHONY: all build deps test test-normal test-asan test-windows windows demo install fuzz-smoke fuzz lint clean

all: build

# Installs the build dependencies when they are missing (as root), else says how.
deps:
	@missing=""; \
	for p in $(APT_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; apt-get update && apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "zmenu needs:$$missing"; echo "as root, run: $(APT_LINE)"; exit 1; \
	  fi; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# The whole suite: a normal build, a sanitizer build, the Windows build under
# wine, a short fuzz run and the lint.
test: deps test-normal test-asan test-windows fuzz-smoke lint

test-normal:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZMENU_WERROR=ON -DZMENU_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The Windows console program, cross-built: $(WINDOWS_BUILD)/bin/zmenu.exe
# with zmenu_yescrypt.dll beside it.
windows: deps
	JOBS=$(JOBS) bash tests/windows/run.sh build $(WINDOWS_BUILD)

test-windows: deps
	JOBS=$(JOBS) bash tests/windows/run.sh test $(WINDOWS_BUILD)

demo: build
	@bash examples/run-demo.sh $(BUILD)

install: build
	cmake --install $(BUILD)

# Fuzzing needs clang: `make fuzz-smoke` runs each target for about 20 seconds
# (CI), `make fuzz` for FUZZ_SECONDS each.
FUZZ_SECONDS ?= 600

fuzz-smoke:
	bash fuzz/run.sh 20

fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

# clang-tidy with the repository's small set of real-fault checks.
lint: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON >/dev/null
	git ls-files '*.cpp' | grep -vE '^(fuzz|bench|tests)/' | \
	  xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) build-fuzz
