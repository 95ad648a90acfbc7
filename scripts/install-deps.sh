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
# It prints one line for each step; the package manager's own output goes to build/deps.log (or the
# file DEPS_LOG names), and only the end of it is shown, when a step fails.
set -euo pipefail
target=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
log=${DEPS_LOG:-$root/build/deps.log}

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

if [ "$(id -u)" != 0 ]; then
    echo "install-deps: run as root (or install these packages yourself):$missing" >&2
    exit 1
fi

# The names of what the packages hold, for the line of the step that installs them.
names=""
for package in $missing; do
    case "$package" in
        cmake | make) name="CMake" ;;
        g++-mingw-w64-i686 | binutils-mingw-w64-i686) name="the MinGW compiler" ;;
        wine | wine32:i386 | wine64) name="Wine" ;;
        clang-14 | libclang-rt-14-dev) name="clang 14" ;;
        libgtest-dev | libgmock-dev) name="GoogleTest" ;;
        git) name="Git" ;;
        *) name=$package ;;
    esac
    case ",$names," in *",$name,"*) ;; *) names=${names:+$names,}$name ;; esac
done
names=$(sed -e 's/,\([^,]*\)$/ and \1/' -e 's/,/, /g' <<<"$names")

mkdir -p "$(dirname "$log")"
shown_log=${log#"$PWD/"}
echo "install-deps: installing$missing (the package manager's output: $shown_log)"
echo "install-deps: installing$missing" >"$log"

# step <what> <command...>: runs the command with its output in the log and says how long it took;
# when it fails, shows the end of the log and ends the script with the command's exit code.
step() {
    local what=$1 start=$SECONDS status=0
    shift
    printf 'install-deps: %s ... ' "$what"
    printf '\n==== %s: %s\n' "$what" "$*" >>"$log"
    "$@" >>"$log" 2>&1 </dev/null || status=$?
    if [ $status = 0 ]; then
        echo "done in $((SECONDS - start)) s"
        return
    fi
    echo "failed after $((SECONDS - start)) s"
    echo "install-deps: $* ended with exit code $status; the end of $shown_log:" >&2
    tail -n 25 "$log" | sed 's/^/    /' >&2
    exit $status
}

case "$missing" in
    *:i386*)
        dpkg --print-foreign-architectures | grep -qx i386 ||
            step "enabling the i386 architecture for 32-bit Wine" dpkg --add-architecture i386
        ;;
esac
export DEBIAN_FRONTEND=noninteractive
step "updating the package lists" apt-get update -q
# shellcheck disable=SC2086 # one word for each package
step "installing $names" apt-get install -y -q --no-install-recommends $missing
