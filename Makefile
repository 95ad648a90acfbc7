# make           the two Windows programs, in dist/
# make test      every test: native unit tests (also under AddressSanitizer and UndefinedBehaviorSanitizer),
#                short fuzz runs, and end-to-end tests of the real programs under Wine
# make demo      both programs at work under Wine on a demonstration machine
# make deps      installs what the targets need (apt-get, as root)
# Each target installs what it is missing first, and says what it installs.

.PHONY: all build test demo deps clean

all: build

build:
	@scripts/install-deps.sh build
	cmake --preset win32 >/dev/null
	cmake --build --preset win32

test:
	@scripts/install-deps.sh test
	cmake --preset win32 >/dev/null
	cmake --build --preset win32
	cmake --preset host >/dev/null
	cmake --build --preset host
	ctest --preset host

demo: build
	@scripts/install-deps.sh demo
	scripts/demo.sh

deps:
	@scripts/install-deps.sh test

clean:
	rm -rf build dist
