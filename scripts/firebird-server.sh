#!/usr/bin/env bash
# Starts or stops a Firebird server on loopback (127.0.0.1:3050) for the server-mode tests.
#   scripts/firebird-server.sh start   starts it (if not running) and creates the program's login
#   scripts/firebird-server.sh stop    stops the server started here
# The login is the data module's (SIOPS_DB_USER / SIOPS_DB_PASSWORD, with the program's defaults).
set -euo pipefail

RUN_DIR=${SIOPS_FB_RUN_DIR:-/tmp/siops-firebird}
PIDFILE="$RUN_DIR/server.pid"
GUARDPID="$RUN_DIR/guard.pid"
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
DB_USER=${SIOPS_DB_USER:-TQGQSDH5}
DB_PASSWORD=${SIOPS_DB_PASSWORD:-tmqz}

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

create_login() {
  # The program's login, created (or its password set) in the security database, embedded, before
  # the server holds that database open.
  local sql
  sql=$(mktemp)
  printf "CREATE OR ALTER USER %s PASSWORD '%s';\nCOMMIT;\n" "$DB_USER" "$DB_PASSWORD" > "$sql"
  isql-fb -q -user SYSDBA -i "$sql" "$SECURITY_DB" >/dev/null
  rm -f "$sql"
}

start() {
  mkdir -p "$RUN_DIR"
  chmod 0777 "$RUN_DIR"
  port_open || create_login
  if port_open; then
    echo "firebird: a server already listens on 127.0.0.1:3050 (its logins are left as they are)"
  else
    grep -q '^RemoteBindAddress' /etc/firebird/3.0/firebird.conf ||
      echo 'RemoteBindAddress = localhost' >> /etc/firebird/3.0/firebird.conf
    # A UTF-8 locale, so that the server can open files under accented folders (clients send their
    # names in UTF-8 and the server converts them to its own locale's encoding).
    LC_ALL=C.UTF-8 /usr/sbin/fbguard -daemon -forever -pidfile "$PIDFILE" &
    echo $! > "$GUARDPID"
    for _ in $(seq 1 100); do port_open && break; sleep 0.1; done
    port_open || { echo "firebird: the server did not start" >&2; exit 1; }
    # fbguard forks itself into the background; remember the guard's own pid.
    pgrep -f 'fbguard -daemon' | head -n 1 > "$GUARDPID" || true
    echo "firebird: server started on 127.0.0.1:3050"
  fi
}

stop() {
  for f in "$GUARDPID" "$PIDFILE"; do
    if [ -s "$f" ]; then kill "$(cat "$f")" 2>/dev/null || true; fi
  done
  pkill -f 'fbguard -daemon' 2>/dev/null || true
  pkill -x firebird 2>/dev/null || true
  rm -f "$GUARDPID" "$PIDFILE"
  echo "firebird: server stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
