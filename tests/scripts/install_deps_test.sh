#!/usr/bin/env bash
# scripts/install-deps.sh with stand-ins for dpkg-query, dpkg, apt-get and id first on the PATH: what
# it prints, where the package manager's output goes, and what it does when a step fails.
#     install_deps_test.sh <scratch directory>
# Prints one line per case and exits with 1 when any failed. The scratch directory is kept when a
# case failed, for a look at the output and the log of the last run there.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
work=${1:?usage: install_deps_test.sh <scratch directory>}
rm -rf "$work"
mkdir -p "$work/bin"

# The stand-ins, which record how they were called in $CALLS. dpkg-query calls the packages in
# MISSING not installed, dpkg lists FOREIGN as its foreign architectures, apt-get prints as many
# lines as an install of Wine does and fails (with 100, as apt-get does) when its command is FAIL,
# and id gives the user ID in ID_U.
cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/bin/sh
for package; do :; done
case " $MISSING " in *" $package "*) exit 1 ;; esac
printf 'install ok installed'
STANDIN
cat >"$work/bin/dpkg" <<'STANDIN'
#!/bin/sh
echo "dpkg $*" >>"$CALLS"
[ "$1" != --print-foreign-architectures ] || printf '%s\n' $FOREIGN
STANDIN
cat >"$work/bin/apt-get" <<'STANDIN'
#!/bin/sh
echo "apt-get $*" >>"$CALLS"
i=1
while [ $i -le 1200 ]; do
    echo "Get:$i http://deb.debian.org/debian bookworm/main i386 package-$i i386 1.0 [1000 B]"
    i=$((i + 1))
done
if [ "$1" = "$FAIL" ]; then
    echo "E: Sub-process /usr/bin/dpkg returned an error code (1)"
    exit 100
fi
STANDIN
cat >"$work/bin/id" <<'STANDIN'
#!/bin/sh
echo "${ID_U:-0}"
STANDIN
chmod +x "$work/bin/"*

failures=0
expect() { # <what> <command...>: the case passes when the command succeeds
    if "${@:2}"; then
        echo "ok      $1"
    else
        echo "FAILED  $1"
        failures=$((failures + 1))
    fi
}
# run <target> [<variable>=<value>...]: install-deps.sh for the target, from the source tree as make
# runs it; its output in $work/out and $work/err, its exit status in $status, the calls in $work/calls.
run() {
    rm -f "$work/out" "$work/err" "$work/calls" "$work/deps.log"
    (cd "$root" && env PATH="$work/bin:$PATH" CALLS="$work/calls" DEPS_LOG="$work/deps.log" MISSING= FOREIGN= FAIL= \
        "${@:2}" scripts/install-deps.sh "$1" >"$work/out" 2>"$work/err")
    status=$?
}
# The lines of a file are those given, each a pattern for grep -E that matches the whole line.
lines_are() { # <file> <pattern>...
    local file=$1
    shift
    [ "$(wc -l <"$file")" = $# ] || return 1
    local n=1
    for pattern; do
        sed -n "${n}p" "$file" | grep -qxE -- "$pattern" || return 1
        n=$((n + 1))
    done
}
calls_are() { lines_are "$work/calls" "$@"; }

log=$work/deps.log
shown_log=${log#"$root/"} # as the script names it: from the source tree, where make runs it
nothing_run() { [ $status = 0 ] && [ ! -s "$work/out" ] && [ ! -s "$work/err" ] && [ ! -e "$work/calls" ]; }
run test
expect "nothing missing: nothing printed, nothing run" nothing_run

one_line_per_step() {
    [ $status = 0 ] && [ ! -s "$work/err" ] && lines_are "$work/out" \
        "install-deps: installing libgtest-dev wine32:i386 \(the package manager.s output: $shown_log\)" \
        "install-deps: enabling the i386 architecture for 32-bit Wine \.\.\. done in [0-9]+ s" \
        "install-deps: updating the package lists \.\.\. done in [0-9]+ s" \
        "install-deps: installing GoogleTest and Wine \.\.\. done in [0-9]+ s" &&
        [ "$(grep -c "^Get:" "$log")" = 2400 ]
}
run test MISSING="libgtest-dev wine32:i386"
expect "a missing package: one line for each step, and the package manager's output only in the log" \
    one_line_per_step
expect "the steps run the package manager as before: the architecture, the lists, the packages" \
    calls_are "dpkg --print-foreign-architectures" "dpkg --add-architecture i386" "apt-get update -q" \
    "apt-get install -y -q --no-install-recommends libgtest-dev wine32:i386"

names_once() {
    [ $status = 0 ] && grep -qxE "install-deps: installing CMake, the MinGW compiler and Wine \.\.\. done in [0-9]+ s" \
        "$work/out" && ! grep -q "i386 architecture" "$work/out"
}
run demo MISSING="cmake g++-mingw-w64-i686 binutils-mingw-w64-i686 wine64" FOREIGN=i386
expect "the install's line names each thing once; an enabled i386 architecture is no step" names_once

end_of_log_shown() {
    [ $status = 100 ] && grep -qxE "install-deps: installing Wine \.\.\. failed after [0-9]+ s" "$work/out" &&
        grep -qxF "install-deps: apt-get install -y -q --no-install-recommends wine ended with exit code 100;\
 the end of $shown_log:" "$work/err" &&
        [ "$(tail -n 1 "$work/err")" = "    E: Sub-process /usr/bin/dpkg returned an error code (1)" ] &&
        [ "$(grep -c "Get:" "$work/err")" -lt 30 ]
}
run test MISSING=wine FAIL=install
expect "a failing install: the run ends with the package manager's exit code, and the end of the log is shown" \
    end_of_log_shown

no_install_after() {
    [ $status = 100 ] && calls_are "apt-get update -q" &&
        grep -qxE "install-deps: updating the package lists \.\.\. failed after [0-9]+ s" "$work/out"
}
run test MISSING=wine FAIL=update
expect "a failing update: no install after it" no_install_after

refused() {
    [ $status = 1 ] && [ ! -e "$work/calls" ] &&
        lines_are "$work/err" "install-deps: run as root \(or install these packages yourself\): cmake"
}
run build MISSING=cmake ID_U=1000
expect "not root: the missing packages named, nothing run" refused

if [ $failures != 0 ]; then
    echo "install_deps_test: $failures cases failed; the last run's output and log are in $work"
    exit 1
fi
rm -rf "$work"
