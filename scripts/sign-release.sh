#!/usr/bin/env bash
# Makes the two programs in a directory a release: signs each with the certificate that the
# environment names, when it names one, and writes the checksums of the files as shipped to
# SHA256SUMS beside them.
#     sign-release.sh <directory>
# The certificate, in one of two forms:
#     SIGN_PKCS12=<file.p12> SIGN_PASSWORD_FILE=<file holding its password>
#     SIGN_CERT=<certificates, PEM, the leaf first> SIGN_KEY=<private key, PEM>
#         (with SIGN_PASSWORD_FILE when the key is encrypted)
# and, recommended, SIGN_TIMESTAMP_URL=<an RFC 3161 time-stamping authority>. Instead of an authority,
# which needs the network, osslsigncode can stamp with its own for a test: SIGN_TSA_CERTS=<its
# certificates> SIGN_TSA_KEY=<its key>, and SIGN_TSA_TIME=<seconds since 1970> (default: now).
#
# The password reaches osslsigncode in its file (-readpass), never on a command line. The signature
# carries the program's description and a SHA-256 digest, and its signing time is the program's own
# time stamp (the last commit's time, which the PE header holds): one commit signed twice with one
# key gives the same bytes. A time stamp from an authority holds the time it was made, so
# time-stamped releases differ in it. A program that an earlier run signed goes back to its unsigned
# bytes first, and stays so when no certificate is given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
. "$root/scripts/pe.sh"
directory=${1:?usage: sign-release.sh <directory>}

# Each program with the description its version resource gives it (FileDescription).
programs=(tarsenel.exe velbrin.exe)
declare -A description=(
    [tarsenel.exe]="Zentrik Korvane Patch Uninstall Utility"
    [velbrin.exe]="Zentrik Korvane qxFix Maintenance Utility"
)

die() {
    echo "sign-release: $*" >&2
    exit 1
}

certificate=()
if [ -n "${SIGN_PKCS12:-}" ] && [ -n "${SIGN_CERT:-}${SIGN_KEY:-}" ]; then
    die "give the certificate either as SIGN_PKCS12 or as SIGN_CERT and SIGN_KEY, not both"
elif [ -n "${SIGN_PKCS12:-}" ]; then
    # Without a password file osslsigncode would ask on the terminal, or sign with no password.
    [ -n "${SIGN_PASSWORD_FILE:-}" ] || die "SIGN_PKCS12 needs SIGN_PASSWORD_FILE, the file that holds its password"
    certificate=(-pkcs12 "$SIGN_PKCS12")
elif [ -n "${SIGN_CERT:-}${SIGN_KEY:-}" ]; then
    [ -n "${SIGN_CERT:-}" ] && [ -n "${SIGN_KEY:-}" ] || die "SIGN_CERT and SIGN_KEY go together"
    certificate=(-certs "$SIGN_CERT" -key "$SIGN_KEY")
fi
for file in "${SIGN_PKCS12:-}" "${SIGN_CERT:-}" "${SIGN_KEY:-}" "${SIGN_PASSWORD_FILE:-}"; do
    [ -z "$file" ] || [ -r "$file" ] || die "cannot read $file"
done
[ ${#certificate[@]} = 0 ] || [ -z "${SIGN_PASSWORD_FILE:-}" ] || certificate+=(-readpass "$SIGN_PASSWORD_FILE")

timestamp=()
if [ -n "${SIGN_TIMESTAMP_URL:-}" ]; then
    timestamp=(-ts "$SIGN_TIMESTAMP_URL")
    stamped="time-stamped by $SIGN_TIMESTAMP_URL"
elif [ -n "${SIGN_TSA_CERTS:-}" ]; then
    timestamp=(-TSA-certs "$SIGN_TSA_CERTS" -TSA-key "${SIGN_TSA_KEY:?SIGN_TSA_CERTS needs SIGN_TSA_KEY}")
    [ -z "${SIGN_TSA_TIME:-}" ] || timestamp+=(-TSA-time "$SIGN_TSA_TIME")
    stamped="time-stamped by osslsigncode's own authority"
else
    stamped="not time-stamped: the signatures stop verifying when the certificate expires"
fi

# Sums that a failure below could leave describing other bytes go first.
rm -f "$directory/SHA256SUMS"
for program in "${programs[@]}"; do
    file=$directory/$program
    [ -f "$file" ] || die "no $file"
    work=$directory/.$program.signing
    rm -f "$work"
    if pe_is_signed "$file"; then
        osslsigncode remove-signature -in "$file" -out "$work" >"$work.log" 2>&1 || {
            cat "$work.log" >&2
            die "could not remove the signature of $file"
        }
        chmod --reference="$file" "$work"
        mv "$work" "$file"
    fi
    if [ ${#certificate[@]} != 0 ]; then
        osslsigncode sign "${certificate[@]}" -h sha256 -n "${description[$program]}" \
            -time "$(pe_time_stamp "$file")" "${timestamp[@]}" -in "$file" -out "$work" >"$work.log" 2>&1 || {
            cat "$work.log" >&2
            die "could not sign $file"
        }
        chmod --reference="$file" "$work"
        mv "$work" "$file"
    fi
    rm -f "$work.log"
done

if [ ${#certificate[@]} != 0 ]; then
    signed_at=$(date -u -d "@$(pe_time_stamp "$directory/${programs[0]}")" '+%Y-%m-%d %H:%M:%S UTC')
    echo "sign-release: signed ${programs[*]} (SHA-256, signing time $signed_at, $stamped)"
else
    echo "sign-release: no certificate given (SIGN_PKCS12 or SIGN_CERT and SIGN_KEY): the programs are not signed"
fi
(cd "$directory" && sha256sum "${programs[@]}" >SHA256SUMS)
cat "$directory/SHA256SUMS"
