# make           the two Windows programs, in dist/
# make release   the two Windows programs in dist/, with their checksums in dist/SHA256SUMS; signed when
#                given a certificate: SIGN_PKCS12=<file.p12> SIGN_PASSWORD_FILE=<file>, or
#                SIGN_CERT=<chain.pem> SIGN_KEY=<key.pem>; time-stamped with SIGN_TIMESTAMP_URL=<url>
# make check-release CA=<file> [RELEASE=<directory>]
#                checks a release (dist/ by default): its sums, its signatures against the CA file, and
#                that its programs are the build of this commit, rebuilt in a scratch tree
# make test      every test: native unit tests (also under AddressSanitizer and UndefinedBehaviorSanitizer),
#                short fuzz runs, end-to-end tests of the real programs under Wine, and a second build of
#                the programs in a scratch tree that must give the same bytes
# make demo      the README's deployment commands at work under Wine on a demonstration machine
# make deps      installs what the targets need (apt-get, as root)
# Each target installs what it is missing first, and says what it installs: one line for each step,
# the package manager's own output in build/deps.log, whose end it shows when a step fails.

.PHONY: all build release check-release test demo deps clean

all: build

build:
	@scripts/install-deps.sh build
	cmake --preset win32 >/dev/null
	cmake --build --preset win32

# The programs are reproducible: anyone can build the same commit and compare with these sums, or
# check a signed release with make check-release.
export SIGN_PKCS12 SIGN_PASSWORD_FILE SIGN_CERT SIGN_KEY SIGN_TIMESTAMP_URL
release: build
	@git status --porcelain --untracked-files=no 2>/dev/null | grep -q . && \
		echo "release: warning: the sources have changes that no commit holds" >&2 || true
	@test -z "$(SIGN_PKCS12)$(SIGN_CERT)" || scripts/install-deps.sh sign
	@scripts/sign-release.sh dist

RELEASE ?= dist
check-release:
	@scripts/install-deps.sh check-release
	@test -n "$(CA)" || { echo "check-release: give the CA file: make check-release CA=<file>" >&2; exit 2; }
	@scripts/check-release.sh $(RELEASE) $(CA)

# ctest builds the programs itself (e2e_programs), so that the end-to-end tests' Wine prefix is made
# meanwhile.
test:
	@scripts/install-deps.sh test
	cmake --preset host >/dev/null
	@echo "ctest builds the programs and the test programs before it runs them, the native ones beside the end-to-end run"
	ctest --preset host

# The demo builds the programs itself, with the build's output in build/demo-build.log.
demo:
	@scripts/install-deps.sh demo
	@scripts/demo.sh

deps:
	@scripts/install-deps.sh test

clean:
	rm -rf build dist
