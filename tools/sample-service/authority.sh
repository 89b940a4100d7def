#!/usr/bin/env bash
# Makes the sample service's certificate authority and its server's
# certificate in WORK_DIR, or keeps those already there: the authority
# (WORK_DIR/ca.pem, its key in WORK_DIR/tls/) is valid for ten years and
# stays from one start to the next, so that a program built to trust it
# (-DCA_BUNDLE=WORK_DIR/ca.pem, a Windows zip or setup) keeps working after
# a restart. The server's certificate, for localhost and 127.0.0.1, is made
# again from it when it is missing, no longer the authority's, or ends
# within 30 days. start.sh runs this; a build that needs the authority
# before the service first starts may run it too.
#
# usage: authority.sh WORK_DIR
set -euo pipefail
[[ $# -eq 1 ]] || { echo "usage: authority.sh WORK_DIR" >&2; exit 1; }
work=$1
tls=$work/tls
mkdir -p "$tls"
month=$((30 * 24 * 3600))

# Two builds may ask for the same folder's authority at once: one makes it.
exec 9>"$tls/.lock"
flock 9

# Whether a certificate's ECDSA signature has an r and an s of the curve's
# full 32 bytes. Wine's certificate check takes one with a leading zero byte
# (about one signature in 128) for a bad signature, so the Windows build
# under wine would distrust the service: such a certificate is made again.
full_length_signature() {
  local offset
  offset=$(openssl asn1parse -in "$1" | awk -F: '/BIT STRING/ {last = $1} END {print last + 0}')
  ! openssl asn1parse -in "$1" -strparse "$offset" |
    sed -n 's/.* l= *\([0-9]*\) prim: INTEGER.*/\1/p' | awk '$1 < 32 {short = 1} END {exit !short}'
}

ca_usable() {
  [[ -s $work/ca.pem && -s $tls/ca.key ]] && openssl x509 -in "$work/ca.pem" -noout -checkend "$month" >/dev/null
}

make_authority() {
  cat >"$tls/ca.cnf" <<'CONF'
[req]
prompt = no
distinguished_name = dn
x509_extensions = ca_ext
[dn]
CN = Sample service CA
[ca_ext]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CONF
  # EC keys: generated in milliseconds, and every current TLS client takes
  # them. Written beside and moved into place, so a cut run leaves the old
  # pair or none, never half of one.
  rm -f "$work/ca.pem.new"
  until [[ -s $work/ca.pem.new ]] && full_length_signature "$work/ca.pem.new"; do
    openssl req -x509 -new -nodes -config "$tls/ca.cnf" -days 3650 \
      -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
      -keyout "$tls/ca.key.new" -out "$work/ca.pem.new"
  done
  mv "$tls/ca.key.new" "$tls/ca.key"
  mv "$work/ca.pem.new" "$work/ca.pem"
}

server_usable() {
  [[ -s $tls/server.pem && -s $tls/server.key ]] &&
    openssl verify -CAfile "$work/ca.pem" "$tls/server.pem" >/dev/null 2>&1 &&
    full_length_signature "$tls/server.pem" &&
    openssl x509 -in "$tls/server.pem" -noout -checkend "$month" >/dev/null
}

make_server_certificate() {
  cat >"$tls/server.cnf" <<'CONF'
[req]
prompt = no
distinguished_name = dn
[dn]
CN = localhost
[server_ext]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
CONF
  openssl req -new -nodes -config "$tls/server.cnf" \
    -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 \
    -keyout "$tls/server.key.new" -out "$tls/server.csr"
  rm -f "$tls/server.pem.new"
  until [[ -s $tls/server.pem.new ]] && full_length_signature "$tls/server.pem.new"; do
    openssl x509 -req -in "$tls/server.csr" -CA "$work/ca.pem" -CAkey "$tls/ca.key" \
      -set_serial "0x$(openssl rand -hex 8)" -days 397 \
      -extfile "$tls/server.cnf" -extensions server_ext -out "$tls/server.pem.new"
  done
  mv "$tls/server.key.new" "$tls/server.key"
  mv "$tls/server.pem.new" "$tls/server.pem"
}

{
  ca_usable || make_authority
  server_usable || make_server_certificate
} >"$tls/openssl.log" 2>&1 || { cat "$tls/openssl.log" >&2; exit 1; }
