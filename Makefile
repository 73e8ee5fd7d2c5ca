# Korvanth: build, play and test.
#   make          build build/ZQ-3 and build/zqsetup
#   make play     build and start a local game in build/play
#   make test     build under AddressSanitizer and UndefinedBehaviorSanitizer and run every test
#   make test-web the web callers' end-to-end test alone (xterm.js in headless Chromium)
#   make bench    build the benchmarks optimised and run them
#   make fuzz     build the fuzz targets with clang and run each for a minute
#   make faults   the fault tests alone in their long forms (200 killed saves among them)
#   make league-scale  the league end to end with 1,000 members at the limits
#   make install PREFIX=/usr/local   install the programs, the game files and the docs
#   make package  build build/korvanth-*.tar.gz and build/korvanth_*.deb
#   make install-test   install the .deb on fresh Debian 12 and 13 systems (debootstrap) and
#                 follow the sysop's guide there, as root and as the BBS's user (root only)
#   ARCH=arm64 or ARCH=armhf with make, make package, make test or make faults: the same
#   for that Debian architecture, cross-compiled in build/ARCH, its tests run under
#   qemu-user (UndefinedBehaviorSanitizer only) in build/ARCH-test
#   make test-emulated   the tests CI runs of the arm64 build (see README)
#   make check-roots     the amd64, arm64 and armhf packages installed and played in
#                        clean roots of Debian 12 and 13
# Each target first makes sure that the Debian packages it needs are installed
# (tools/deps.list): as root it installs them, otherwise it names the command that would.
# `make DEPS=true ...` leaves that out.
JOBS ?= $(shell nproc)
ARCH ?=
ifeq ($(ARCH),)
BUILD := build
TEST_BUILD := build/asan
CROSS :=
CROSS_DEPS :=
CROSS_TEST_DEPS :=
SANITIZERS :=
else ifneq ($(filter $(ARCH),arm64 armhf),)
# Cross-compiled with Debian's compiler for ARCH (cmake/ARCH.cmake), tested under qemu-user,
# where AddressSanitizer does not work reliably: UndefinedBehaviorSanitizer alone.
BUILD := build/$(ARCH)
TEST_BUILD := build/$(ARCH)-test
CROSS := -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/$(ARCH).cmake
CROSS_DEPS := cross-$(ARCH)
CROSS_TEST_DEPS := cross-$(ARCH)-test
SANITIZERS := -DZQ_SANITIZERS=undefined
else
$(error ARCH=$(ARCH): the architectures are arm64 and armhf, or none for this machine's)
endif
PLAY := build/play
BENCH_BUILD := build/bench
FUZZ_BUILD := build/fuzz
FUZZ_SECONDS ?= 60
FAULT_ROUNDS ?= 200
PREFIX ?= /usr/local
DEPS ?= tools/deps

INSTALL_SUITES ?= bookworm trixie
INSTALL_TEST := build/install-test

.PHONY: all play play-reset test test-web test-emulated emulated-ci-tests check-roots faults league-scale \
  install package install-test bench fuzz clean

all:
	$(DEPS) build $(CROSS_DEPS)
	cmake -S . -B $(BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The play directory is kept between runs, as an installed game keeps its files;
# `make play-reset` starts afresh from the shipped data.
play: all
	mkdir -p $(PLAY)
	test -f $(PLAY)/ZQ-3.SCO || cp data/ZQ-3.SCO $(PLAY)/ZQ-3.SCO
	test -f $(PLAY)/ZQ-3.TXT || cp data/ZQ-3.TXT $(PLAY)/ZQ-3.TXT
	cd $(PLAY) && ../ZQ-3 LOCAL

play-reset:
	rm -rf $(PLAY)

# The benchmarks are built with the tests (not run), so that a change cannot break them
# unseen; cross builds leave them out.
TEST_BENCH := $(if $(ARCH),,-DZQ_BENCH=ON)
# The web terminal of the web callers' test comes from npm, not Debian: tools/web-terminal
# keeps it in build/npm, with DEPS=true too.
WEB_TERMINAL := build/npm

test:
	$(DEPS) build package test $(if $(ARCH),,bench) $(CROSS_DEPS) $(CROSS_TEST_DEPS)
	tools/web-terminal $(WEB_TERMINAL)
	cmake -S . -B $(TEST_BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON $(SANITIZERS) \
	  -DZQ_TESTS=ON $(TEST_BENCH)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# A whole visit in xterm.js in Debian's headless Chromium, through websockify, under each
# kind the web callers are given (tests/e2e/web_terminal_e2e_test.cpp).
test-web:
	$(DEPS) build package test $(CROSS_DEPS) $(CROSS_TEST_DEPS)
	tools/web-terminal $(WEB_TERMINAL)
	cmake -S . -B $(TEST_BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON $(SANITIZERS) \
	  -DZQ_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS) --target e2e_web_terminal_e2e_test
	cd $(TEST_BUILD) && ctest --output-on-failure -R '^Kinds/WebTerminal\.'

# What CI runs of the arm64 build on every change, beside `make test`: every unit and
# scenario test and the end-to-end game, under qemu-user; `make test ARCH=arm64` and `make
# test ARCH=armhf` run everything.
# ARCH=armhf for the same of armhf.
EMULATED_ARCH := $(or $(ARCH),arm64)
test-emulated:
	$(MAKE) emulated-ci-tests ARCH=$(EMULATED_ARCH)

emulated-ci-tests:
	$(DEPS) build package test $(CROSS_DEPS) $(CROSS_TEST_DEPS)
	cmake -S . -B $(TEST_BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON $(SANITIZERS) \
	  -DZQ_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS) --target zq_ci_tests ZQ-3
	@# The end-to-end test programs left unbuilt stand in ctest's list as NAME_NOT_BUILT (in a
	@# tree where they were built, their fault tests, labelled faults alone, run here too).
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e -E '_NOT_BUILT$$'
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) -R '^Days/GameEndToEnd\.'

# The amd64, arm64 and armhf packages installed and played in clean roots of Debian 12
# and 13 (tools/clean-root-play; as root: debootstrap, chroot and binfmt_misc).
ROOT_SUITES ?= bookworm trixie
check-roots:
	$(DEPS) roots
	$(MAKE) package
	$(MAKE) package ARCH=arm64
	$(MAKE) package ARCH=armhf
	for suite in $(ROOT_SUITES); do \
	  for deb in build/korvanth_*_amd64.deb build/arm64/korvanth_*_arm64.deb \
	             build/armhf/korvanth_*_armhf.deb; do \
	    tools/clean-root-play $$suite $$deb || exit 1; \
	  done; \
	done

faults:
	$(DEPS) build package test $(CROSS_DEPS) $(CROSS_TEST_DEPS)
	cmake -S . -B $(TEST_BUILD) $(CROSS) -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON $(SANITIZERS) \
	  -DZQ_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ZQ_FAULT_ROUNDS=$(FAULT_ROUNDS) ctest --output-on-failure -j $(JOBS) -L faults

league-scale:
	$(DEPS) build package test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ZQ_LEAGUE_MEMBERS=1000 $(TEST_BUILD)/tests/e2e_league_e2e_test --gtest_filter='LeagueAtScale*'

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

package: all
	$(DEPS) package
	cd $(BUILD) && cpack

# The fresh systems are made once and kept in build/install-test (about 250 MB each);
# INSTALL_SUITES=bookworm for one.
install-test: package
	$(DEPS) install-test
	tests/install/run "$$(ls -t $(BUILD)/korvanth_*.deb | head -n 1)" . $(INSTALL_TEST) $(INSTALL_SUITES)

# At the optimisation the programs ship with (that of `make`), with repetitions: the median
# and the spread of each. BENCH_REPETITIONS=1 for a quick look.
BENCH_REPETITIONS ?= 10
bench:
	$(DEPS) build bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_TESTS=OFF -DZQ_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target zq_bench
	for bench in door scores setup line; do \
	  $(BENCH_BUILD)/bench/zq_bench_$$bench --benchmark_repetitions=$(BENCH_REPETITIONS) \
	    --benchmark_report_aggregates_only=true || exit 1; \
	done
	# One toss and a night of tosses at 100, 1,000 and 5,000 members: time, memory, bytes.
	$(BENCH_BUILD)/bench/zq_bench_league
	$(BENCH_BUILD)/bench/zq_bench_league 100 1000 5000

fuzz:
	$(DEPS) build fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DZQ_SANITIZE=ON -DZQ_FUZZ=ON -DZQ_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zq_fuzzers
	fuzz/run-all $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
