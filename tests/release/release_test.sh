#!/usr/bin/env bash
# The release of this tree's programs, signed with a throwaway certificate authority: what
# scripts/sign-release.sh makes of them and what scripts/check-release.sh finds in the result.
#     release_test.sh <scratch directory> [<rebuild directory>]
# The programs are a build of their own, unsigned whatever dist/ holds (a signed make release leaves
# its programs there signed): the build of this tree that the release check makes the first time it
# runs. Prints one line per case and exits with 1 when any failed. The scratch directory is kept when
# a case failed, for a look at the releases and the logs there. With a rebuild directory, that build's
# source tree (a second build of this tree in another directory, its programs in its dist/) is left
# there for the reproducibility check, which then needs no build of its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd -P)
. "$root/scripts/pe.sh"
work=${1:?usage: release_test.sh <scratch directory> [<rebuild directory>]}
keep_rebuild=${2:-}
programs="tarsenel.exe velbrin.exe"
# What the caller's environment may name is not what the cases sign with.
unset SIGN_PKCS12 SIGN_PASSWORD_FILE SIGN_CERT SIGN_KEY SIGN_TIMESTAMP_URL SIGN_TSA_CERTS SIGN_TSA_KEY SIGN_TSA_TIME

failures=0
# expect <what> <command...>: the case passes when the command succeeds.
expect() {
    if "${@:2}"; then
        echo "ok      $1"
    else
        echo "FAILED  $1"
        failures=$((failures + 1))
    fi
}
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
lines() { [ "$(grep -c -- "$2" "$1")" = "$3" ]; } # <file> <pattern> <count>
same() { # <directory> <directory> <file>...: the files are the same bytes in both
    local first=$1 second=$2
    shift 2
    for file in "$@"; do
        cmp -s "$first/$file" "$second/$file" || return 1
    done
}

rm -rf "$work"
mkdir -p "$work"
pki=$work/pki
"$root/tests/release/make-test-ca.sh" "$pki" || exit 1
password="correct horse battery staple"
echo "$password" >"$pki/password"
openssl pkcs12 -export -inkey "$pki/signer.key" -in "$pki/signer.pem" -certfile "$pki/ca.pem" \
    -passout "file:$pki/password" -out "$pki/signer.p12" || exit 1
pem=(SIGN_CERT="$pki/chain.pem" SIGN_KEY="$pki/signer.key")

# The unsigned programs, once the first check has built them.
built=$work/rebuild/src/dist
# release <name> [<variable>=<value>...]: the unsigned programs signed into $work/<name> as the
# variables say; the signing's output in $work/<name>.log.
release() {
    mkdir -p "$work/$1"
    cp "$built/tarsenel.exe" "$built/velbrin.exe" "$work/$1/"
    env "${@:2}" "$root/scripts/sign-release.sh" "$work/$1" >"$work/$1.log" 2>&1
}
# flip <file>: changes one byte in the code.
flip() { printf '\x5a' | dd of="$1" bs=1 seek=4096 conv=notrunc status=none; }

# The release check runs from a repository whose one commit holds this tree as it is (the state that
# dist/ was built from, committed or not), at the time the build took for its time stamp. Every check
# below compares with the same rebuild of that commit, made once in $work/rebuild by the first.
repo=$work/repo
mkdir -p "$repo"
tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$repo" -xf -
epoch=$(cat "$root/build/win32/source-date-epoch")
(
    cd "$repo" && git init -q && git add -A &&
        GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" git -c user.name=test \
            -c user.email=test@example.invalid -c commit.gpgsign=false commit -q -m "the tree under test"
) || exit 1
# check <release> <CA file>: the release check's output in $work/<release>.check, its exit status in
# $status.
check() {
    "$repo/scripts/check-release.sh" -s "$work/rebuild" "$work/$1" "$2" >"$work/$1.check" 2>&1
    status=$?
}
# outcome <release> passes|fails [<pattern> <count>]...: the last check of the release passed or
# failed, and so many of its lines match each pattern.
outcome() {
    local output=$work/$1.check
    if [ "$2" = passes ]; then [ $status = 0 ] || return 1; else [ $status != 0 ] || return 1; fi
    shift 2
    while [ $# != 0 ]; do
        lines "$output" "$1" "$2" || return 1
        shift 2
    done
}
signed() { pe_is_signed "$work/$1/tarsenel.exe" && pe_is_signed "$work/$1/velbrin.exe"; }

# ---- Nothing to check ----
mkdir -p "$work/empty"
check empty "$pki/ca.pem"
expect "the check of a release without its programs and sums fails on each" outcome empty fails "^FAILED  " 4 "^ok " 0
if [ ! -f "$built/tarsenel.exe" ] || [ ! -f "$built/velbrin.exe" ]; then
    echo "release_test: the check built no programs to sign (see $work/rebuild/build.log)"
    exit 1
fi

# ---- Without a certificate ----
release unsigned
expect "without a certificate the programs stay as built, and one line says they are not signed" \
    eval 'same "$built" "$work/unsigned" $programs && lines "$work/unsigned.log" "not signed" 1'
expect "SHA256SUMS lists the programs as shipped" eval '(cd "$work/unsigned" && sha256sum --quiet -c SHA256SUMS)'
check unsigned "$pki/ca.pem"
expect "the check of an unsigned release fails on its signatures alone" \
    outcome unsigned fails "^FAILED  .* is not signed$" 2 "^ok " 4

# ---- Signed, the certificate in either form ----
release pem "${pem[@]}"
expect "with SIGN_CERT and SIGN_KEY both programs are signed" \
    eval 'signed pem && has "$work/pem.log" "signed tarsenel.exe velbrin.exe"'
release p12 SIGN_PKCS12="$pki/signer.p12" SIGN_PASSWORD_FILE="$pki/password"
expect "two signed releases of one commit with one key are the same bytes, whichever form the key takes" \
    same "$work/pem" "$work/p12" $programs SHA256SUMS
expect "the password appears in no output of the signing" lacks "$work/p12.log" "$password"
describes() { # the description that the program's version resource gives, and the build's time
    local report description
    for program in $programs; do
        report=$(osslsigncode verify -CAfile "$pki/ca.pem" -in "$work/pem/$program") || return 1
        description=$(sed -n 's/^[[:space:]]*Text description: //p' <<<"$report")
        [ -n "$description" ] && i686-w64-mingw32-strings -el "$work/pem/$program" | grep -qxF -- "$description" &&
            grep -qF "Signing time: $(date -u -d "@$epoch" '+%b %e %H:%M:%S %Y GMT')" <<<"$report" || return 1
    done
}
expect "each signature carries its program's description, and the build's time as its signing time" describes
hardened() { # ASLR and DEP (DllCharacteristics 0x40 and 0x100), with the relocations that ASLR needs
    for program in $programs; do
        [ $(($(pe_dll_characteristics "$work/pem/$program") & 0x140)) = $((0x140)) ] || return 1
        [ "$(pe_directory_size "$work/pem/$program" 5)" -gt 0 ] || return 1
    done
}
expect "the signed programs keep ASLR and DEP" hardened
refused() { # <variable>=<value>...: signing with these is refused and leaves the programs alone
    mkdir -p "$work/refused" && cp "$built/tarsenel.exe" "$built/velbrin.exe" "$work/refused/"
    ! env "$@" "$root/scripts/sign-release.sh" "$work/refused" >"$work/refused.log" 2>&1 &&
        same "$built" "$work/refused" $programs
}
expect "a PKCS#12 file without its password file is refused" refused SIGN_PKCS12="$pki/signer.p12"
expect "a certificate given in both forms is refused" refused SIGN_PKCS12="$pki/signer.p12" \
    SIGN_PASSWORD_FILE="$pki/password" "${pem[@]}"
mkdir -p "$work/again" && cp "$work/pem/"*.exe "$work/again/"
"$root/scripts/sign-release.sh" "$work/again" >"$work/again.log" 2>&1
expect "a signed release made again without a certificate is the build again" \
    same "$built" "$work/again" $programs

# ---- The release check ----
check pem "$pki/ca.pem"
expect "the check passes on a signed release: sums, signatures and the rebuild of the commit" \
    outcome pem passes "^ok " 6 "no time stamp" 2

mkdir -p "$work/flipped" && cp "$work/pem/"* "$work/flipped/" && flip "$work/flipped/tarsenel.exe"
check flipped "$pki/ca.pem"
expect "the check fails on a flipped byte: its sum, its signature and the rebuild" \
    outcome flipped fails "^FAILED  tarsenel.exe" 3 "^ok      velbrin.exe" 3

check pem "$pki/other-ca.pem"
expect "the check fails against another CA, on both signatures alone" \
    outcome pem fails "^FAILED  .*does not verify against" 2 "^ok " 4

mkdir -p "$work/other" && cp "$built/tarsenel.exe" "$built/velbrin.exe" "$work/other/" &&
    flip "$work/other/tarsenel.exe" && env "${pem[@]}" "$root/scripts/sign-release.sh" "$work/other" >/dev/null 2>&1
check other "$pki/ca.pem"
expect "the check fails on a well-signed program that is not the commit's build" \
    outcome other fails "^FAILED  tarsenel.exe without its signature is not the build" 1 "^ok " 5

# ---- Time stamps (osslsigncode's own authority) ----
release stamped "${pem[@]}" SIGN_TSA_CERTS="$pki/tsa.pem" SIGN_TSA_KEY="$pki/tsa.key"
check stamped "$pki/ca.pem"
expect "a time-stamped release passes the check, which shows the time stamp" \
    outcome stamped passes "^ok .*time-stamped" 2 "^ok " 6
later=$(($(date +%s) + 60 * 86400)) # after the certificates expire
verifies_later() { # <release>: its installer's signature verifies at that time
    osslsigncode verify -CAfile "$pki/ca.pem" -TSA-CAfile "$pki/ca.pem" -time $later -in "$work/$1/tarsenel.exe" \
        >/dev/null 2>&1
}
expect "after the certificate expires only the time-stamped signature still verifies" \
    eval '! verifies_later pem && verifies_later stamped'

if [ $failures != 0 ]; then
    echo "release_test: $failures cases failed; the releases and logs are in $work"
    exit 1
fi
if [ -n "$keep_rebuild" ]; then
    rm -rf "$keep_rebuild"
    mv "$work/rebuild/src" "$keep_rebuild"
fi
rm -rf "$work"
