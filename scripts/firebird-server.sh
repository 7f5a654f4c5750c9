#!/usr/bin/env bash
# A Firebird server of the tests' own, on loopback, that leaves the machine as it found it.
#   scripts/firebird-server.sh start   starts it; prints the location prefix for SIOPS_TEST_SERVER
#                                      (127.0.0.1/PORT) on its last line
#   scripts/firebird-server.sh stop    stops exactly the process that start started
# Everything it uses lies in one folder of its own (SIOPS_FB_RUN_DIR, default build/firebird-server):
# its configuration (firebird.conf with its own port, bound to 127.0.0.1), a security database of its
# own made from nothing and holding only the program's login (SIOPS_DB_USER / SIOPS_DB_PASSWORD, with
# the program's defaults), its lock folder and its log. It runs as whoever starts it: an ordinary
# user needs nothing but the installed packages. Another Firebird server on the machine (on 3050 or
# anywhere else), /etc/firebird and the system's security database are never touched (only the
# installed files everyone may read are read). The port is SIOPS_FB_PORT, or the first free one from
# 3060 up.
set -euo pipefail
cd "$(dirname "$0")/.."

RUN_DIR=${SIOPS_FB_RUN_DIR:-$PWD/build/firebird-server}
PIDFILE="$RUN_DIR/server.pid"
PORTFILE="$RUN_DIR/port"
SERVER=/usr/sbin/firebird
CONFIG_DIR=/etc/firebird/3.0
DB_USER=${SIOPS_DB_USER:-TQGQSDH5}
DB_PASSWORD=${SIOPS_DB_PASSWORD:-tmqz}

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local p
  for p in $(seq 3060 3099); do
    listening "$p" || { echo "$p"; return 0; }
  done
  echo "firebird: no free port from 3060 to 3099" >&2
  return 1
}

# The installed server's root: its message file and its character-set library, which the server
# registers by its real path and so must be a copy under our root.
installed_root() {
  local r
  for r in /usr/lib/x86_64-linux-gnu/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird; do
    [ -f "$r/firebird.msg" ] && { echo "$r"; return 0; }
  done
  echo "firebird: no Firebird installation found" >&2
  return 1
}

running() { [ -s "$PIDFILE" ] && kill -0 "$(cat "$PIDFILE")" 2>/dev/null; }

start() {
  if running; then
    echo "firebird: already running (pid $(cat "$PIDFILE"))"
    echo "127.0.0.1/$(cat "$PORTFILE")"
    return 0
  fi
  local port root
  port=${SIOPS_FB_PORT:-$(free_port)}
  root=$(installed_root)
  rm -rf "$RUN_DIR"
  mkdir -p "$RUN_DIR/lock" "$RUN_DIR/intl"
  chmod 700 "$RUN_DIR"
  for f in plugins.conf fbtrace.conf fbintl.conf; do
    [ -r "$CONFIG_DIR/$f" ] && cp "$CONFIG_DIR/$f" "$RUN_DIR/"
  done
  cp "$root/firebird.msg" "$RUN_DIR/"
  cp "$root"/intl/*.so "$RUN_DIR/intl/"
  cat > "$RUN_DIR/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $RUN_DIR/security3.fdb
UdfAccess = None
EOF
  echo "security.db = $RUN_DIR/security3.fdb" > "$RUN_DIR/databases.conf"
  echo "$port" > "$PORTFILE"

  # The server's own security database, made from nothing with the program's login in it, embedded,
  # before the server opens it (the user manager makes its tables on the first CREATE USER).
  local sql="$RUN_DIR/login.sql"
  printf "CREATE DATABASE '%s';\nCREATE USER %s PASSWORD '%s';\nCOMMIT;\n" "$RUN_DIR/security3.fdb" \
    "$DB_USER" "${DB_PASSWORD//\'/\'\'}" > "$sql"
  FIREBIRD="$RUN_DIR" FIREBIRD_LOCK="$RUN_DIR/lock" isql-fb -q -user SYSDBA -i "$sql" \
    > "$RUN_DIR/isql.log" 2>&1 || { rm -f "$sql"; cat "$RUN_DIR/isql.log" >&2; exit 1; }
  rm -f "$sql"

  # A UTF-8 locale, so that the server can open files under accented folders (clients send their
  # names in UTF-8 and the server converts them to its own locale's encoding).
  (cd "$RUN_DIR" && FIREBIRD="$RUN_DIR" FIREBIRD_LOCK="$RUN_DIR/lock" LC_ALL=C.UTF-8 \
    exec "$SERVER" >> "$RUN_DIR/server.log" 2>&1) &
  echo $! > "$PIDFILE"
  for _ in $(seq 1 200); do
    listening "$port" && break
    running || { echo "firebird: the server ended at once:" >&2; cat "$RUN_DIR/server.log" >&2; exit 1; }
    sleep 0.1
  done
  listening "$port" || { echo "firebird: the server did not listen on port $port" >&2; stop >/dev/null; exit 1; }
  echo "firebird: server started on 127.0.0.1:$port (pid $(cat "$PIDFILE"))"
  echo "127.0.0.1/$port"
}

stop() {
  if running; then
    local pid
    pid=$(cat "$PIDFILE")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    echo "firebird: server stopped (pid $pid)"
  fi
  rm -f "$PIDFILE"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
