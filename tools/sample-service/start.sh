#!/usr/bin/env bash
# Starts the sample textbook service on loopback: its own certificate
# authority, kept in WORK_DIR from one start to the next (authority.sh),
# freshly generated content, and nginx serving it over HTTPS and plain HTTP.
# Writes WORK_DIR/service.env for tests to read.
#
# usage: start.sh WORK_DIR [--big] [--plain-preview] [--localhost]
#   --big            also serve a 200 MB file at id big-200mb
#   --plain-preview  page-image addresses in the catalogue use the plain HTTP
#                    port, for a browser that cannot be told to trust the CA
#   --localhost      the service names itself localhost instead of 127.0.0.1,
#                    for a client that checks a certificate's host names only
#                    (libcurl's Schannel, in the Windows tests)
# SAMPLE_HTTPS_PORT and SAMPLE_HTTP_PORT, when both set, fix the ports, so that
# a program built with the host compiled in can be demonstrated repeatedly.
# A fixed port that is taken fails the start in one line that names it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
nginx=/usr/sbin/nginx

die() {
  echo "start.sh: $*" >&2
  exit 1
}

[[ $# -ge 1 ]] || die "usage: start.sh WORK_DIR [--big] [--plain-preview] [--localhost]"
work_arg=$1
shift
gen_flags=()
plain_preview=0
host_name=127.0.0.1
for arg; do
  case $arg in
    --big) gen_flags+=(--big) ;;
    --plain-preview) plain_preview=1 ;;
    --localhost) host_name=localhost ;;
    *) die "unknown option: $arg" ;;
  esac
done

if [[ -n ${SAMPLE_HTTPS_PORT:-}${SAMPLE_HTTP_PORT:-} ]]; then
  [[ ${SAMPLE_HTTPS_PORT:-} =~ ^[0-9]+$ && ${SAMPLE_HTTP_PORT:-} =~ ^[0-9]+$ ]] ||
    die "SAMPLE_HTTPS_PORT and SAMPLE_HTTP_PORT must both be port numbers"
fi

for tool in "$python" "$nginx" openssl convert; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done

mkdir -p "$work_arg" || die "cannot create $work_arg"
work=$(cd "$work_arg" && pwd -P)
# service.env and nginx.conf carry the paths unquoted.
[[ $work != *[[:space:]\;\"\'\\]* ]] || die "WORK_DIR must not contain blanks, quotes or ';': $work"

"$here/stop.sh" "$work" || die "could not stop the service already running in $work"
rm -f "$work/service.env"
mkdir -p "$work/tls" "$work/logs" "$work/tmp"

port_taken() {
  local name
  [[ $1 == "$SAMPLE_HTTPS_PORT" ]] && name=SAMPLE_HTTPS_PORT || name=SAMPLE_HTTP_PORT
  die "port $1 on 127.0.0.1 is in use; set $name to a free port, or leave SAMPLE_HTTPS_PORT and SAMPLE_HTTP_PORT unset to take free ones"
}

# Fixed ports are tried before anything is generated, as nginx binds them
# (SO_REUSEADDR), so that a taken one fails at once.
if [[ -n ${SAMPLE_HTTPS_PORT:-} ]]; then
  for port in "$SAMPLE_HTTPS_PORT" "$SAMPLE_HTTP_PORT"; do
    "$python" - "$port" <<'EOF' || port_taken "$port"
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError:
    sys.exit(1)
EOF
  done
fi

"$here/authority.sh" "$work" || die "the certificates could not be made"

free_ports() {
  if [[ -n ${SAMPLE_HTTPS_PORT:-} ]]; then
    echo "$SAMPLE_HTTPS_PORT $SAMPLE_HTTP_PORT"
    return
  fi
  "$python" - <<'EOF'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))
EOF
}

write_config() {
  # As root, nginx would hand the workers to "nobody", who cannot read a
  # private WORK_DIR; keep them with the user who started the service.
  local user_line=""
  if [[ $(id -u) -eq 0 ]]; then
    user_line="user $(id -un) $(id -gn);"
  fi
  cat >"$work/nginx.conf" <<EOF
# Written by start.sh; rewritten on every start.
$user_line
worker_processes 2;
daemon on;
pid $work/nginx.pid;
lock_file $work/nginx.lock;
error_log $work/logs/error.log warn;

events {
    worker_connections 256;
}

http {
    types {
        text/html        html;
        application/json json;
        image/jpeg       jpg jpeg;
        application/pdf  pdf;
    }
    default_type application/octet-stream;
    charset utf-8;

    # Books that lie only under /assets/ (written by generate.py); their
    # addresses are longer than the default hash bucket takes.
    map_hash_bucket_size 128;
    map \$uri \$only_under_assets {
        default 0;
        include $work/moved-books.map;
    }
    charset_types application/json;  # text/html is always included

    # The catalogue goes compressed to a client that asks for gzip: the part
    # files as generate.py compressed them beside themselves, the rest of
    # the JSON compressed as it goes out. Any other client gets it plain.
    gzip_static on;
    gzip on;
    gzip_types application/json;
    gzip_vary on;

    sendfile on;
    tcp_nopush on;
    keepalive_timeout 30s;
    server_tokens off;

    access_log $work/logs/access.log;
    # What each reply sent against the range it answered: for tests that
    # check a resumed download fetches only the rest.
    log_format transfers '\$status \$body_bytes_sent "\$http_range" \$uri';
    access_log $work/logs/transfers.log transfers;
    client_body_temp_path $work/tmp/body;
    proxy_temp_path $work/tmp/proxy;
    fastcgi_temp_path $work/tmp/fastcgi;
    uwsgi_temp_path $work/tmp/uwsgi;
    scgi_temp_path $work/tmp/scgi;

    server {
        listen 127.0.0.1:$https_port ssl;
        # Same content without TLS, for page images in an embedded browser.
        listen 127.0.0.1:$http_port;
        server_name localhost 127.0.0.1;

        ssl_certificate $work/tls/server.pem;
        ssl_certificate_key $work/tls/server.key;
        ssl_protocols TLSv1.2 TLSv1.3;

        root $work/www;

        # A long error body: the program judges a download by its size alone.
        error_page 404 /errors/404.html;
        error_page 403 =404 /errors/404.html;
        location = /errors/404.html {
            internal;
        }

        # Every book shows the same eight pages, whatever its preview folder.
        location ~ ^/preview/.+/([0-9]+)\.jpg\$ {
            try_files /preview/pages/\$1.jpg =404;
        }

        location = /edu_product/esp/assets_document/missing.pkg/pdf.pdf {
            return 404;
        }
        # The 20 MB book under as many ids as a benchmark wants, big-20mb-1,
        # big-20mb-2, ...: a batch of distinct big books that take no disk.
        location ~ ^/edu_product/esp/assets_document/big-20mb-[0-9]+\.pkg/pdf\.pdf\$ {
            alias $work/www/edu_product/esp/assets_document/big-20mb.pkg/pdf.pdf;
        }
        # The 20 MB book again, at a home line's pace: for tests that need a
        # download to last long enough to cut it. Also as slow-20mb-1,
        # slow-20mb-2, ...: tests that run side by side each have their own.
        location ~ ^/edu_product/esp/assets_document/slow-20mb(-[0-9]+)?\.pkg/pdf\.pdf\$ {
            limit_rate 4m;
            alias $work/www/edu_product/esp/assets_document/big-20mb.pkg/pdf.pdf;
        }
        # A few ids have a file of their own; every other id gets the sample.
        location ~ ^/edu_product/esp/assets_document/[^/]+\.pkg/pdf\.pdf\$ {
            if (\$only_under_assets) {
                return 404;
            }
            try_files \$uri /edu_product/esp/default.pdf =404;
        }
        # Under /assets/ only the books that were moved there.
        location ^~ /edu_product/esp/assets/ {
            try_files \$uri =404;
        }
    }
}
EOF
}

start_nginx() {
  "$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/logs/error.log" \
    >"$work/logs/start.log" 2>&1
}

# Another program can take a port between our probe and nginx's bind; a new
# pair of ports then needs new content, since the addresses name the port.
started=0
for attempt in 1 2 3; do
  read -r https_port http_port < <(free_ports) || die "no free loopback port"
  preview_flag=()
  if [[ $plain_preview -eq 1 ]]; then
    preview_flag=(--preview-base "http://127.0.0.1:$http_port")
  fi
  "$python" "$here/generate.py" "$work" --host "$host_name:$https_port" \
    "${preview_flag[@]}" "${gen_flags[@]}" || die "generate.py failed"
  write_config
  if start_nginx; then
    started=1
    break
  fi
  if ! grep -q "Address already in use" "$work/logs/start.log"; then
    die "nginx did not start: $(cat "$work/logs/start.log")"
  fi
  # Taken since the check above.
  if [[ -n ${SAMPLE_HTTPS_PORT:-} ]]; then
    port_taken "$(grep -o -m1 '127\.0\.0\.1:[0-9]*' "$work/logs/start.log" | cut -d: -f2)"
  fi
done
[[ $started -eq 1 ]] || die "nginx found no free ports after $attempt attempts"

# The first process returns as soon as it has forked; wait for the real answer,
# over TLS checked against our CA, and over plain HTTP.
if ! "$python" - "$https_port" "$http_port" "$work/ca.pem" <<'EOF'
import ssl, sys, time, urllib.request
https_port, http_port, ca = sys.argv[1:]
path = "/zxx/ndrs/resources/tch_material/version/data_version.json"
opener = urllib.request.build_opener(
    urllib.request.ProxyHandler({}),
    urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=ca)))
deadline = time.monotonic() + 10
for url in ("https://127.0.0.1:%s%s" % (https_port, path),
            "http://127.0.0.1:%s%s" % (http_port, path)):
    while True:
        try:
            with opener.open(url, timeout=2) as reply:
                if reply.status == 200:
                    break
        except OSError as error:
            if time.monotonic() > deadline:
                sys.exit("%s: %s" % (url, error))
        time.sleep(0.05)
EOF
then
  "$here/stop.sh" "$work" || true
  die "nginx does not answer; see $work/logs/error.log"
fi

cat >"$work/service.env" <<EOF
HTTPS_PORT=$https_port
HTTP_PORT=$http_port
HOST=$host_name:$https_port
CA_BUNDLE=$work/ca.pem
WWW=$work/www
SUMMARY=$work/catalogue-summary.json
EOF
echo "sample service: https://$host_name:$https_port, http://127.0.0.1:$http_port," \
  "pid $(cat "$work/nginx.pid"); settings in $work/service.env"
