#!/bin/sh
# Starts or stops the local HTTPS server of the HTTP client's tests:
#   http_server.sh start DIR    nginx on 127.0.0.1 with a certificate of a test authority, serving
#                               files, a redirect and byte ranges; a TLS front for the tests' own
#                               raw TCP server (for malformed replies). DIR/ports names the ports.
#   http_server.sh stop DIR
set -eu
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)

stop() {
  if [ -f "$dir/nginx.pid" ]; then
    pid=$(cat "$dir/nginx.pid")
    kill "$pid" 2>/dev/null || true
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    rm -f "$dir/nginx.pid"
  fi
  rm -f "$dir/ports"
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

command -v nginx >/dev/null || { echo "http_server: nginx is not installed" >&2; exit 1; }
stop
mkdir -p "$dir/www/whole" "$dir/tmp"

# A certificate authority of the tests, and the server's certificate for "localhost" from it.
if [ ! -f "$dir/server.pem" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 3650 \
    -subj "/CN=Vumo Test Authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -keyout "$dir/server.key" -out "$dir/server.csr" -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
    -out "$dir/server.pem" -days 3650 -extfile "$dir/server.ext" 2>/dev/null
  openssl x509 -in "$dir/ca.pem" -outform der -out "$dir/ca.der"
fi

# The served files: a body of several reads, texts good and bad.
[ -f "$dir/www/file.bin" ] || head -c 300000 /dev/urandom >"$dir/www/file.bin"
cp "$dir/www/file.bin" "$dir/www/whole/file.bin"
printf 'h\303\251llo w\303\266rld\n' >"$dir/www/text.txt"
printf 'ab\377cd' >"$dir/www/bad.txt"
printf 'abc\342\202' >"$dir/www/cut.txt"

free_port() {
  while :; do
    p=$(( $(od -An -N2 -tu2 /dev/urandom) % 30000 + 20000 ))
    [ -z "$(ss -Htln "sport = :$p" 2>/dev/null)" ] && { echo $p; return; }
  done
}

user=
[ "$(id -u)" = 0 ] && user="user root;"
tries=0
while :; do
  https=$(free_port); front=$(free_port); raw=$(free_port)
  cat >"$dir/nginx.conf" <<CONF
$user
load_module /usr/lib/nginx/modules/ngx_stream_module.so;
pid $dir/nginx.pid;
error_log $dir/error.log;
worker_processes 1;
events {}
http {
  log_format requests '\$request_uri|\$status|\$http_range';
  access_log $dir/access.log requests;
  client_body_temp_path $dir/tmp; proxy_temp_path $dir/tmp; fastcgi_temp_path $dir/tmp;
  uwsgi_temp_path $dir/tmp; scgi_temp_path $dir/tmp;
  server {
    listen 127.0.0.1:$https ssl;
    server_name localhost;
    ssl_certificate $dir/server.pem;
    ssl_certificate_key $dir/server.key;
    root $dir/www;
    location = /redirect { return 302 /text.txt; }
    # Byte ranges off: a resumed download gets the whole file again.
    location /whole/ { max_ranges 0; }
  }
}
stream {
  server {
    listen 127.0.0.1:$front ssl;
    ssl_certificate $dir/server.pem;
    ssl_certificate_key $dir/server.key;
    proxy_pass 127.0.0.1:$raw;
  }
}
CONF
  # -e: the log of start-up itself, before the configuration names its own.
  if nginx -e "$dir/error.log" -c "$dir/nginx.conf" -p "$dir" 2>"$dir/start.log"; then
    break
  fi
  tries=$((tries + 1))
  [ $tries -lt 5 ] || { cat "$dir/start.log" >&2; exit 1; }
done
printf 'https %s\nfront %s\nraw %s\n' "$https" "$front" "$raw" >"$dir/ports"
