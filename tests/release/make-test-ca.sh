#!/usr/bin/env bash
# Makes a throwaway certificate authority for the tests that sign the programs, in a directory:
#     make-test-ca.sh <directory>
# ca.pem (the root, self-signed), signer.pem and signer.key (a code-signing certificate it issued),
# chain.pem (signer.pem, then ca.pem), tsa.pem and tsa.key (a time-stamping certificate it issued),
# and other-ca.pem (the root of another authority, which issued none of them). No key outlives the
# test run: each run makes new ones.
set -euo pipefail
directory=${1:?usage: make-test-ca.sh <directory>}
mkdir -p "$directory"
cd "$directory"

root() { # <name> <subject>
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 30 -subj "$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
issue() { # <name> <subject> <extended key usage>
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    printf '%s\n' "basicConstraints=critical,CA:FALSE" "keyUsage=critical,digitalSignature" \
        "extendedKeyUsage=critical,$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -set_serial "0x$(openssl rand -hex 8)" -days 30 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
    rm -f "$1.csr" "$1.ext"
}
root ca "/O=Korvane Test/CN=Korvane Test Root"
issue signer "/O=Korvane Test/CN=Korvane Test Publisher" codeSigning
issue tsa "/O=Korvane Test/CN=Korvane Test Time Stamps" timeStamping
cat signer.pem ca.pem >chain.pem
root other-ca "/O=Korvane Test/CN=Another Test Root"
rm -f other-ca.key
