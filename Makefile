# zmenu: the two commands are `make demo` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD ?= build-windows

# What building needs (make demo, make install), and what the test suite needs besides
# (the Windows build's cross compiler and wine among them).
BUILD_PACKAGES := cmake ninja-build g++ make libncurses-dev libcrypt-dev libtomlplusplus-dev libcli11-dev
# What the installed programs run: the format screen's format runs mtools.
RUN_PACKAGES := mtools
# What the Debian package's build needs besides (make deb), and what checks it.
DEB_PACKAGES := debhelper dpkg-dev git libgtest-dev libgmock-dev
DEB_TEST_PACKAGES := lintian
# The example playbook's test runs Debian's Ansible.
EXAMPLE_TEST_PACKAGES := ansible-core
TEST_PACKAGES := libgtest-dev libgmock-dev tmux python3 clang libclang-rt-14-dev clang-tidy clang-format shellcheck locales man-db \
  g++-mingw-w64-x86-64-posix wine wine64 libxcrypt-source googletest openssh-server $(DEB_PACKAGES) $(DEB_TEST_PACKAGES) \
  $(EXAMPLE_TEST_PACKAGES)
PREFIX ?= /usr/local
# Configures a build directory with Ninja (one made with another generator is configured afresh).
CONFIGURE := sh cmake/configure.sh
# A build has its tests when GoogleTest is there; make test installs it.
TESTS := $(shell dpkg -s libgtest-dev >/dev/null 2>&1 && echo ON || echo OFF)

.PHONY: all build deps test-deps test test-normal test-asan test-windows test-deb windows windows-zip demo install deb fuzz-smoke fuzz lint clean

all: build

# Installs the packages given when they are missing (as root), else says how.
define install_missing
	@missing=""; \
	for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    export DEBIAN_FRONTEND=noninteractive; apt-get update && apt-get install -y --no-install-recommends $$missing; \
	  else \
	    echo "zmenu needs:$$missing"; \
	    echo "as root, run: apt-get update && apt-get install -y --no-install-recommends$$missing"; exit 1; \
	  fi; \
	fi
endef

deps:
	$(call install_missing,$(BUILD_PACKAGES) $(RUN_PACKAGES))

test-deps:
	$(call install_missing,$(BUILD_PACKAGES) $(RUN_PACKAGES) $(TEST_PACKAGES))

build: deps
	$(CONFIGURE) $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON -DZMENU_TESTS=$(TESTS) \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)

# The whole suite: a normal build, a sanitizer build, the Windows build under
# wine, a short fuzz run and the lint, each in turn (on after a failure too),
# then one line that sums them up.
# It runs the tests that change the machine too (they make users and mount a
# tmpfs): those run only when ZMENU_TEST_SYSTEM=1 asks for them.
SUITE := test-normal test-asan test-windows fuzz-smoke test-deb lint
test: export ZMENU_TEST_SYSTEM := 1
test: test-deps
	@bash tests/suite.sh $(SUITE)

test-normal:
	$(CONFIGURE) $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON -DZMENU_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	$(CONFIGURE) $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZMENU_WERROR=ON -DZMENU_SANITIZE=ON -DZMENU_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The Windows console program, cross-built: $(WINDOWS_BUILD)/bin/zmenu.exe
# with zmenu_yescrypt.dll beside it.
windows: test-deps
	JOBS=$(JOBS) bash tests/windows/run.sh build $(WINDOWS_BUILD)

# The release a Windows administrator unpacks: $(WINDOWS_BUILD)/zmenu-VERSION-windows.zip
# (the stripped programs, the DLL, the loop, the licences, a README, the demo).
windows-zip: test-deps
	JOBS=$(JOBS) bash tests/windows/run.sh zip $(WINDOWS_BUILD)

test-windows: test-deps
	JOBS=$(JOBS) bash tests/windows/run.sh test $(WINDOWS_BUILD)

demo: build
	@bash examples/run-demo.sh $(BUILD)

# Stripped programs, the manual pages and the demo as an example, under
# PREFIX (make install PREFIX=/usr DESTDIR=/tmp/stage for a package).
install: build
	cmake --install $(BUILD) --strip

# The Debian package (debian/): $(DEB_BUILD)/zmenu_VERSION_ARCH.deb, built by
# dpkg-buildpackage from a copy of the checkout's files (changes not yet
# committed too), so that neither the checkout nor the folder above it is
# written. It runs the unit tests, as a package build does, unless
# DEB_BUILD_OPTIONS=nocheck.
DEB_BUILD ?= build-deb
DEB_BUILD_OPTIONS ?= parallel=$(JOBS)
deb:
	$(call install_missing,$(BUILD_PACKAGES) $(DEB_PACKAGES))
	rm -rf $(DEB_BUILD) && mkdir -p $(DEB_BUILD)/source
	set -o pipefail; git ls-files -z --cached --others --exclude-standard | \
	  tar -c -f - --null --no-recursion --ignore-failed-read -T - | tar -x -f - -C $(DEB_BUILD)/source
	cd $(DEB_BUILD)/source && DEB_BUILD_OPTIONS="$(DEB_BUILD_OPTIONS)" dpkg-buildpackage -us -uc -b

# The package built without its tests (the suite runs them), lintian on it,
# and what it installs.
test-deb: test-deps
	@$(MAKE) --no-print-directory deb DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS)"
	@bash tests/deb/package_test.sh $(DEB_BUILD)

# Fuzzing needs clang: `make fuzz-smoke` runs each target for about 20 seconds
# (CI), `make fuzz` for FUZZ_SECONDS each.
FUZZ_SECONDS ?= 600

fuzz-smoke:
	bash fuzz/run.sh 20

fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

# Every tracked C++ file as the repository's .clang-format lays it out, then
# clang-tidy with the repository's small set of real-fault checks on the
# sources this system builds (not the Windows ones), then shellcheck on the
# POSIX shell scripts the package installs (scripts/, but the Windows batch
# file) and on every other shell script, the tests' among them (with the
# files they source; .shellcheckrc); it prints nothing when it finds nothing. `clang-format -i FILE` lays
# a file out.
lint: test-deps
	@git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror
	@$(CONFIGURE) $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZMENU_WERROR=ON >/dev/null
	@set -o pipefail; git ls-files '*.cpp' | grep -vE '^(fuzz|bench|tests)/|_win(_test)?\.cpp$$|^ui/win32/' | \
	  { xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet 2>&1; } | \
	  { grep -vE '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$$' || true; }
	@git ls-files -z scripts ':!:*.cmd' | xargs -0 -r shellcheck -s sh -f gcc
	@git ls-files -z '*.sh' .ci/run | xargs -0 -r shellcheck -x -f gcc

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) $(DEB_BUILD) build-fuzz
	@# What dpkg-buildpackage run in the checkout itself leaves in debian/.
	rm -rf debian/build debian/zmenu debian/.debhelper debian/debhelper-build-stamp debian/files debian/*.substvars
