#!/usr/bin/env bash
# Proves that the Windows programs in dist/ are reproducible: builds them a second time from a copy of
# the source tree in another directory (the same files, with no build trees and no git history) with
# the time stamp the first build used, and compares the two byte for byte. Also checks that the
# programs carry the last commit's time and neither tree's path. The scratch tree is kept only when
# the check fails, for a look at the difference.
#     scripts/check-reproducible.sh <scratch directory> [<second tree>]
# A second tree already built from the same sources with the same time stamp (the release test leaves
# one) is compared as it is, in place of a build of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
. "$root/scripts/pe.sh"
scratch=${1:?usage: check-reproducible.sh <scratch directory> [<second tree>]}
second_tree=${2:-}
programs="tarsenel.exe velbrin.exe"
failed=0
fail() { echo "check-reproducible: $*" >&2; failed=1; }

epoch=$(cat "$root/build/win32/source-date-epoch")
# Without SOURCE_DATE_EPOCH, the stamp is the time of this tree's last commit (as for the build, a
# repository that the tree merely lies in does not count).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
    committed=$(git -C "$root" log -1 --format=%ct)
    [ "$epoch" = "$committed" ] || fail "the build used time stamp $epoch, the last commit is from $committed"
fi

rm -rf "$scratch"
mkdir -p "$scratch"
if [ -n "$second_tree" ]; then
    [ -d "$second_tree/dist" ] || { echo "check-reproducible: $second_tree holds no build" >&2; exit 1; }
else
    second_tree=$scratch/src
    mkdir -p "$second_tree"
    tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$second_tree" -xf -
    if ! (
        cd "$second_tree"
        export SOURCE_DATE_EPOCH=$epoch
        cmake --preset win32 && cmake --build --preset win32 --target ${programs//.exe/}
    ) >"$scratch/build.log" 2>&1; then
        cat "$scratch/build.log" >&2
        echo "check-reproducible: the second build failed" >&2
        exit 1
    fi
fi

for program in $programs; do
    first=$root/dist/$program
    second=$second_tree/dist/$program
    # A signed release (make release with a certificate) is compared as it was built.
    if pe_is_signed "$first"; then
        osslsigncode remove-signature -in "$first" -out "$scratch/$program" >/dev/null ||
            fail "$program: its signature could not be removed"
        first=$scratch/$program
    fi
    if ! cmp -s "$first" "$second"; then
        fail "$program differs between $first and $second ($(cmp -l "$first" "$second" | wc -l) bytes)"
    fi
    stamp=$(pe_time_stamp "$first")
    [ "$stamp" = "$epoch" ] || fail "$program has time stamp $stamp, not $epoch"
    for tree in "$root" "$second_tree"; do
        ! grep -q -a -F "$tree" "$first" "$second" || fail "$program holds the path $tree"
    done
done
[ $failed = 0 ] || exit 1
rm -rf "$scratch"
echo "check-reproducible: two builds in two directories gave the same bytes, time stamp $epoch:"
(cd "$root/dist" && sha256sum $programs)
