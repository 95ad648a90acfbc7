#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, and only those that are missing.
#   build: the MinGW-w64 cross compiler and CMake
#   test:  build, plus clang 14 with its sanitizer and fuzzer runtimes (the same version: the host
#          preset compiles with clang++-14), GoogleTest and GoogleMock, Wine, file (which the
#          end-to-end tests ask what the programs are), wixl (which builds the eFix MSI that Wine's
#          own Windows Installer installs for the installer to remove), and osslsigncode and openssl
#          (the tests sign the programs with a throwaway certificate authority)
#   demo:  build, plus Wine
#   sign:  osslsigncode, which signs a release
#   check-release: build, plus osslsigncode and Git (the check rebuilds a commit)
set -euo pipefail
target=${1:-test}

build_packages="cmake make g++-mingw-w64-i686 binutils-mingw-w64-i686"
wine_packages="wine wine32:i386 wine64"
case "$target" in
    build) wanted="$build_packages" ;;
    demo) wanted="$build_packages $wine_packages" ;;
    test)
        wanted="$build_packages clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev file wixl osslsigncode"
        wanted="$wanted openssl $wine_packages"
        ;;
    sign) wanted="osslsigncode" ;;
    check-release) wanted="$build_packages osslsigncode git" ;;
    *) echo "install-deps: unknown target $target" >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

missing=""
for package in $wanted; do
    installed "$package" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

echo "install-deps: installing$missing"
if [ "$(id -u)" != 0 ]; then
    echo "install-deps: run as root (or install these packages yourself):$missing" >&2
    exit 1
fi
case "$missing" in
    *:i386*)
        dpkg --print-foreign-architectures | grep -qx i386 || {
            echo "install-deps: enabling the i386 architecture for 32-bit Wine"
            dpkg --add-architecture i386
        }
        ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $missing
