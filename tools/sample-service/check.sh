#!/usr/bin/env bash
# Self-check of the sample service: starts it in a temporary folder, fetches
# each kind of file over TLS checked against its own CA, restarts it
# (keeping that CA, renewing a server certificate near its end), stops it. Exit status 0 when everything answered as promised.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
tmp=$(mktemp -d)
work=$tmp/service
failures=0

cleanup() {
  "$here/stop.sh" "$work" || true
  rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Gone, or a zombie its parent has yet to reap. The parent may reap it while
# its status is read: a file that vanishes is a process gone.
process_gone() {
  local state
  state=$(grep -s '^State:' "/proc/$1/status") || return 0
  [[ $state == *Z* ]]
}

# fetch URL: body into $tmp/body, "status size type" into $reply.
fetch() {
  reply=$(curl -sS --noproxy '*' --cacert "$CA_BUNDLE" -o "$tmp/body" \
    -w '%{http_code} %{size_download} %{content_type}' "$1") || reply="curl-failed"
}

# expect URL STATUS SIZE TYPE: SIZE "-" takes any size.
expect() {
  local url=$1 status=$2 size=$3 type=$4
  fetch "$url"
  local got_status got_size got_type
  read -r got_status got_size got_type <<<"$reply"
  if [[ $got_status != "$status" || $got_type != "$type" ||
        ($size != - && $got_size != "$size") ]]; then
    fail "$url: got '$reply', want '$status $size $type'"
    return 1
  fi
}

"$here/start.sh" "$work" >/dev/null
# shellcheck source=/dev/null
. "$work/service.env"
summary=$work/catalogue-summary.json
json=application/json\;\ charset=utf-8
pdf=application/pdf
html=text/html\;\ charset=utf-8
catalogue=https://$HOST/zxx/ndrs/resources/tch_material
pdfs=https://$HOST/edu_product/esp/assets_document
read -r first_id default_size < <("$python" -c '
import json, sys
summary = json.load(open(sys.argv[1]))
print(summary["first_entries"][0]["id"], summary["default_pdf_size"])' "$summary")

if expect "$catalogue/version/data_version.json" 200 - "$json"; then
  "$python" - "$tmp/body" "$HOST" <<'EOF' || fail "version file content"
import json, sys
urls = json.load(open(sys.argv[1], encoding="utf-8"))["urls"].split(",")
assert len(urls) >= 3, urls
assert all(u.startswith("https://%s/" % sys.argv[2]) for u in urls), urls
EOF
fi
if expect "$catalogue/parts/part_102.json" 200 - "$json"; then
  cmp -s "$tmp/body" "$WWW/zxx/ndrs/resources/tch_material/parts/part_102.json" ||
    fail "part file differs from the file on disk"
fi

# The catalogue compressed for a client that asks for it (a part file as
# generate.py compressed it, the version file as it goes out), plain above.
for file in version/data_version.json parts/part_102.json; do
  coded=$(curl -sS --noproxy '*' --cacert "$CA_BUNDLE" --compressed -o "$tmp/body" \
    -w '%{size_download} %header{content-encoding}' "$catalogue/$file") || coded=curl-failed
  read -r coded_size coding <<<"$coded"
  plain_size=$(stat -c %s "$WWW/zxx/ndrs/resources/tch_material/$file")
  if [[ $coding != gzip || $coded_size -ge $plain_size ]]; then
    fail "$file, asked for compressed: got '$coded' for $plain_size bytes"
  fi
  cmp -s "$tmp/body" "$WWW/zxx/ndrs/resources/tch_material/$file" || fail "$file decompressed differs from the file"
done

# The whole catalogue as a reader would take it: version file, then every part.
"$python" - "$HOST" "$CA_BUNDLE" "$summary" <<'EOF' || fail "catalogue over HTTPS"
import json, ssl, sys, urllib.request
host, ca, summary_path = sys.argv[1:]
summary = json.load(open(summary_path, encoding="utf-8"))
opener = urllib.request.build_opener(
    urllib.request.ProxyHandler({}),
    urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=ca)))
get = lambda url: json.loads(opener.open(url, timeout=10).read().decode("utf-8"))
version = get("https://%s/zxx/ndrs/resources/tch_material/version/data_version.json" % host)
parts = [get(url) for url in version["urls"].split(",")]
entries = [e for part in parts for e in part]
assert [len(p) for p in parts] == summary["entries_per_part"], [len(p) for p in parts]
assert len(entries) == summary["total_entries"] > 3000, len(entries)
assert [{"id": e["id"], "title": e["title"]} for e in entries[:3]] == summary["first_entries"]
EOF

# Page images: any preview folder, both ports, and nothing past the last page.
if expect "https://$HOST/preview/$first_id/3.jpg" 200 - image/jpeg; then
  cmp -s "$tmp/body" "$WWW/preview/pages/3.jpg" || fail "page 3 differs from pages/3.jpg"
fi
plain=$(curl -sS --noproxy '*' -o /dev/null -w '%{http_code} %{content_type}' \
  "http://127.0.0.1:$HTTP_PORT/preview/any/folder/1.jpg") || plain=curl-failed
[[ $plain == "200 image/jpeg" ]] || fail "plain HTTP page image: $plain"
expect "https://$HOST/preview/$first_id/9.jpg" 404 20480 "$html" || true

# Each page keeps its recorded colour through JPEG compression.
"$python" - "$summary" "$WWW/preview/pages" <<'EOF' || fail "page colours"
import json, re, subprocess, sys
colours = json.load(open(sys.argv[1]))["page_colours"]
for page, want in colours.items():
    out = subprocess.run(["convert", "%s/%s.jpg" % (sys.argv[2], page), "-format",
                          "%[pixel:p{5,5}]", "info:"], capture_output=True, text=True,
                         check=True).stdout
    got = [int(v) for v in re.findall(r"\d+", out)[:3]]
    assert all(abs(g - w) <= 4 for g, w in zip(got, want)), (page, got, want)
EOF

if expect "$pdfs/$first_id.pkg/pdf.pdf" 200 "$default_size" "$pdf"; then
  [[ $(head -c 5 "$tmp/body") == %PDF- ]] || fail "default PDF does not start with %PDF-"
fi
for sized in size-999:999 size-1000:1000 size-9998:9998 size-9999:9999 big-20mb:20971520 big-20mb-7:20971520; do
  expect "$pdfs/${sized%%:*}.pkg/pdf.pdf" 200 "${sized#*:}" "$pdf" || true
done
expect "$pdfs/missing.pkg/pdf.pdf" 404 20480 "$html" || true

# Books moved to /assets/: missing in their usual place, or an HTML page there.
read -r moved_id html_id < <("$python" -c '
import json, sys
summary = json.load(open(sys.argv[1]))
print(summary["only_alternate_ids"][0], summary["html_in_place_ids"][0])' "$summary")
alternate=https://$HOST/edu_product/esp/assets
expect "$pdfs/$moved_id.pkg/pdf.pdf" 404 20480 "$html" || true
expect "$alternate/$moved_id.pkg/pdf.pdf" 200 "$default_size" "$pdf" || true
expect "$pdfs/$html_id.pkg/pdf.pdf" 200 - "$pdf" &&
  [[ $(head -c 15 "$tmp/body") == "<!DOCTYPE html>" ]] || fail "$html_id: no HTML page in its usual place"
expect "$alternate/$html_id.pkg/pdf.pdf" 200 "$default_size" "$pdf" || true
expect "$alternate/$first_id.pkg/pdf.pdf" 404 20480 "$html" || true
expect "https://$HOST/" 404 20480 "$html" || true

# Fixed ports that are taken (here by the running service): the start fails
# at once, in one line that names the port and the setting to change.
free_port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
for fixed in "$HTTPS_PORT $free_port SAMPLE_HTTPS_PORT" "$free_port $HTTP_PORT SAMPLE_HTTP_PORT"; do
  read -r https http setting <<<"$fixed"
  taken=$([[ $setting == SAMPLE_HTTPS_PORT ]] && echo "$https" || echo "$http")
  if message=$(SAMPLE_HTTPS_PORT=$https SAMPLE_HTTP_PORT=$http "$here/start.sh" "$tmp/taken" 2>&1); then
    fail "start.sh on taken port $taken succeeded"
    "$here/stop.sh" "$tmp/taken"
  elif [[ $(wc -l <<<"$message") -ne 1 || $message != *"port $taken "*"$setting"* ]]; then
    fail "start.sh on taken port $taken said: $message"
  fi
done

# The authority lasts ten years, and its certificate for 127.0.0.1 and
# localhost checks.
openssl x509 -in "$CA_BUNDLE" -noout -checkend $((9 * 365 * 24 * 3600)) >/dev/null ||
  fail "the authority ends within nine years"
for name in "-verify_ip 127.0.0.1" "-verify_hostname localhost"; do
  # shellcheck disable=SC2086
  openssl verify -CAfile "$CA_BUNDLE" $name "$work/tls/server.pem" >/dev/null || fail "server certificate: $name"
done

# A second start on the same folder replaces the running server and keeps
# the authority and the server's certificate.
cp "$CA_BUNDLE" "$tmp/ca-before.pem"
cp "$work/tls/server.pem" "$tmp/server-before.pem"
restart() {
  "$here/start.sh" "$work" >/dev/null
  # shellcheck source=/dev/null
  . "$work/service.env"
  pdfs=https://$HOST/edu_product/esp/assets_document
}
old_pid=$(cat "$work/nginx.pid")
restart
process_gone "$old_pid" || fail "restart left the old nginx $old_pid running"
expect "$pdfs/size-9999.pkg/pdf.pdf" 200 9999 "$pdf" || true
cmp -s "$tmp/ca-before.pem" "$CA_BUNDLE" || fail "a restart made a new authority"
cmp -s "$tmp/server-before.pem" "$work/tls/server.pem" || fail "a restart made a new server certificate"

# A server certificate that ends within the month, or comes from another
# authority, is made again from the kept authority at the next start.
openssl x509 -req -in "$work/tls/server.csr" -CA "$CA_BUNDLE" -CAkey "$work/tls/ca.key" -days 10 \
  -extfile "$work/tls/server.cnf" -extensions server_ext -out "$work/tls/server.pem" 2>/dev/null
restart
cmp -s "$tmp/ca-before.pem" "$CA_BUNDLE" || fail "renewing the server certificate made a new authority"
openssl x509 -in "$work/tls/server.pem" -noout -checkend $((300 * 24 * 3600)) >/dev/null ||
  fail "a server certificate near its end was not renewed"
expect "$pdfs/size-9999.pkg/pdf.pdf" 200 9999 "$pdf" || true
"$here/authority.sh" "$tmp/other"
cp "$tmp/other/tls/server.pem" "$work/tls/server.pem"
cp "$tmp/other/tls/server.key" "$work/tls/server.key"
restart
openssl verify -CAfile "$CA_BUNDLE" "$work/tls/server.pem" >/dev/null ||
  fail "a server certificate of another authority was kept"
expect "$pdfs/size-9999.pkg/pdf.pdf" 200 9999 "$pdf" || true

new_pid=$(cat "$work/nginx.pid")
"$here/stop.sh" "$work"
process_gone "$new_pid" || fail "stop.sh left nginx $new_pid running"
"$here/stop.sh" "$work" || fail "a second stop.sh failed"

if [[ $failures -ne 0 ]]; then
  echo "sample service check: $failures failure(s)" >&2
  exit 1
fi
echo "sample service check: ok"
