#!/usr/bin/env bash
# update-server.sh up|down DIR
#   up:   makes a test certificate authority and a certificate for "localhost"
#         signed by it (openssl), then starts update-server.py in the background on
#         the loopback, serving DIR/root; DIR/ports tells the tests where it listens.
#   down: stops that server.
# The authority is trusted only by the test programs, which add DIR/ca.der to their
# own Wine prefix's machine root store.
set -euo pipefail
action=$1
dir=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir/root"
stop() {
  if [ -f "$dir/ports" ]; then
    pid=$(sed -n 's/^pid=//p' "$dir/ports")
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -f "$dir/ports"
  fi
}
case "$action" in
  up)
    stop
    if [ ! -f "$dir/server.pem" ]; then
      (cd "$dir"
       openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Varnokel Test CA" \
         -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
         -keyout ca.key -out ca.pem 2>/dev/null
       openssl x509 -in ca.pem -outform DER -out ca.der
       openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout server.key -out server.csr 2>/dev/null
       printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > server.ext
       openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
         -extfile server.ext -out server.pem 2>/dev/null)
    fi
    # Detached from ctest's pipes, or ctest would wait for the server to end.
    setsid python3 "$here/update-server.py" --root "$dir/root" --cert "$dir/server.pem" --key "$dir/server.key" \
      --ports "$dir/ports" </dev/null >"$dir/server.log" 2>&1 &
    for _ in $(seq 100); do
      [ -f "$dir/ports" ] && exit 0
      sleep 0.1
    done
    echo "update server did not start; see $dir/server.log" >&2
    exit 1
    ;;
  down)
    stop
    ;;
esac
