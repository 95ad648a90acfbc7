# make           the two Windows programs, in dist/
# make release   the two Windows programs in dist/, with their checksums in dist/SHA256SUMS
# make test      every test: native unit tests (also under AddressSanitizer and UndefinedBehaviorSanitizer),
#                short fuzz runs, end-to-end tests of the real programs under Wine, and a second build of
#                the programs in a scratch tree that must give the same bytes
# make demo      the README's deployment commands at work under Wine on a demonstration machine
# make deps      installs what the targets need (apt-get, as root)
# Each target installs what it is missing first, and says what it installs.

.PHONY: all build release test demo deps clean

all: build

build:
	@scripts/install-deps.sh build
	cmake --preset win32 >/dev/null
	cmake --build --preset win32

# The programs are reproducible: anyone can build the same commit and compare with these sums.
release: build
	@git status --porcelain --untracked-files=no 2>/dev/null | grep -q . && \
		echo "release: warning: the sources have changes that no commit holds" >&2 || true
	cd dist && sha256sum tarsenel.exe velbrin.exe > SHA256SUMS
	@cat dist/SHA256SUMS

test:
	@scripts/install-deps.sh test
	cmake --preset win32 >/dev/null
	cmake --build --preset win32
	cmake --preset host >/dev/null
	@echo "ctest builds the test programs before it runs them, the native ones beside the end-to-end run"
	ctest --preset host

# The demo builds the programs itself, with the build's output in build/demo-build.log.
demo:
	@scripts/install-deps.sh demo
	@scripts/demo.sh

deps:
	@scripts/install-deps.sh test

clean:
	rm -rf build dist
