# Korvanth: build, play and test.
#   make          build build/ZQ-3 and build/zqsetup
#   make play     build and start a local game in build/play
#   make test     build under AddressSanitizer and UndefinedBehaviorSanitizer and run every test
JOBS ?= $(shell nproc)
BUILD := build
TEST_BUILD := build/asan
PLAY := build/play

.PHONY: all play play-reset test clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_TESTS=OFF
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

test:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
