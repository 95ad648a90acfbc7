#!/usr/bin/env bash
# Checks a release of the two programs, as anyone who is to trust it can, on Linux:
#     check-release.sh [-c <commit>] [-s <scratch directory>] <release directory> <CA file>
# - each program matches its line in the release's SHA256SUMS;
# - each program's Authenticode signature verifies against the CA file (osslsigncode verify): the
#   file holds the root certificate of the signer's chain and, for a time-stamped signature, that of
#   the time-stamping authority;
# - each program with its signature removed is, byte for byte, the program built from <commit> of
#   this repository (default: HEAD), which the check builds again from the commit's files (git
#   archive) in a scratch tree, with the commit's time as the build's time stamp (SOURCE_DATE_EPOCH
#   instead, when it is set, as for the build).
# Prints one line per check and exits with 1 when any failed. The rebuild needs what the build does
# (Debian 12's MinGW-w64 gives the same bytes). It goes to a temporary directory, removed afterwards
# unless a program differed; with -s, to the directory given, kept, and used again by the next check
# of the same commit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
. "$root/scripts/pe.sh"
usage="usage: check-release.sh [-c <commit>] [-s <scratch directory>] <release directory> <CA file>"

commit=HEAD
scratch=
while getopts c:s: option; do
    case $option in
        c) commit=$OPTARG ;;
        s) scratch=$OPTARG ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# = 2 ] || { echo "$usage" >&2; exit 2; }
release=$(cd "$1" && pwd -P)
ca=$(cd "$(dirname "$2")" && pwd -P)/$(basename "$2")
[ -r "$ca" ] || { echo "check-release: cannot read $2" >&2; exit 2; }
programs="tarsenel.exe velbrin.exe"

failed=0
ok() { echo "ok      $*"; }
fail() {
    echo "FAILED  $*"
    failed=1
}

# ---- The checksums ----
for program in $programs; do
    if [ ! -f "$release/SHA256SUMS" ]; then
        fail "$program: the release has no SHA256SUMS"
        continue
    fi
    listed=$(awk -v name="$program" '$2 == name || $2 == "*" name { print $1 }' "$release/SHA256SUMS")
    if [ ! -f "$release/$program" ]; then
        fail "$program: missing from the release"
    elif [ -z "$listed" ]; then
        fail "$program: not listed in SHA256SUMS"
    elif [ "$listed" = "$(sha256sum <"$release/$program" | cut -d' ' -f1)" ]; then
        ok "$program matches SHA256SUMS"
    else
        fail "$program does not match SHA256SUMS"
    fi
done

# ---- The signatures ----
for program in $programs; do
    file=$release/$program
    if [ ! -f "$file" ]; then
        fail "$program: missing from the release"
        continue
    elif ! pe_is_signed "$file"; then
        fail "$program is not signed"
        continue
    fi
    if report=$(osslsigncode verify -CAfile "$ca" -TSA-CAfile "$ca" -in "$file" 2>&1); then
        signer=$(printf '%s\n' "$report" | sed -n 's/^[[:space:]]*Subject: //p' | head -n 1)
        stamp=$(printf '%s\n' "$report" | sed -n 's/^[[:space:]]*Timestamp time: //p' | head -n 1)
        ok "$program is signed by $signer (${stamp:+time-stamped }${stamp:-no time stamp}), verified against $2"
    else
        fail "$program: its signature does not verify against $2 (osslsigncode verify -CAfile $2 $file tells why)"
    fi
done

# ---- The build of the commit ----
hash=$(git -C "$root" rev-parse --verify "$commit^{commit}" 2>/dev/null) || {
    fail "$commit is no commit of $root"
    exit 1
}
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct "$hash")}
keep=yes
if [ -z "$scratch" ]; then
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/check-release.XXXXXX")
    keep=no
fi
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd -P)
built=$scratch/src/dist
if [ "$(cat "$scratch/built-from" 2>/dev/null)" != "$hash $epoch" ]; then
    rm -rf "$scratch/src" "$scratch/built-from"
    mkdir "$scratch/src"
    if ! (
        git -C "$root" archive --format=tar "$hash" | tar -C "$scratch/src" -xf -
        cd "$scratch/src"
        export SOURCE_DATE_EPOCH=$epoch
        cmake --preset win32 && cmake --build --preset win32 --target ${programs//.exe/}
    ) >"$scratch/build.log" 2>&1; then
        fail "commit ${hash:0:12} does not build: see $scratch/build.log"
        exit 1
    fi
    echo "$hash $epoch" >"$scratch/built-from"
fi
differed=no
for program in $programs; do
    file=$release/$program
    [ -f "$file" ] || continue
    unsigned=$scratch/$program.unsigned
    if pe_is_signed "$file"; then
        if ! osslsigncode remove-signature -in "$file" -out "$unsigned" >/dev/null 2>&1; then
            fail "$program: its signature cannot be removed"
            continue
        fi
    else
        cp "$file" "$unsigned"
    fi
    if cmp -s "$unsigned" "$built/$program"; then
        ok "$program without its signature is the build of commit ${hash:0:12} (time stamp $epoch)"
    else
        fail "$program without its signature is not the build of commit ${hash:0:12} (time stamp $epoch):" \
            "$(cmp -l "$unsigned" "$built/$program" 2>/dev/null | wc -l) bytes differ from $built/$program"
        differed=yes
    fi
    rm -f "$unsigned"
done
[ $keep = yes ] || [ $differed = yes ] || rm -rf "$scratch"
exit $failed
