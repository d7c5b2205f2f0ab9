#!/usr/bin/env bash
# A throw-away PostgreSQL server for the ODBC tests.
#
#   scripts/pg-test-server.sh start   initdb's a cluster in a temp folder, starts it on a
#                                      loopback port, creates the test user and database and
#                                      prints the environment the ODBC tests read (eval it)
#   scripts/pg-test-server.sh stop    stops that server and removes its folder
#   scripts/pg-test-server.sh env     prints the environment again
#
# Settings (environment): VZ_PG_PORT (54329), VZ_PG_ROOT (folder for the cluster,
# /tmp/vz-pg-$VZ_PG_PORT). Runs the server as the "postgres" user when started as root
# (the server refuses to run as root). Only the loopback address listens; the test user
# logs in with a password (scram-sha-256), the local socket is for the set-up only.
set -euo pipefail

PORT="${VZ_PG_PORT:-54329}"
ROOT="${VZ_PG_ROOT:-/tmp/vz-pg-$PORT}"
DATA="$ROOT/data"
DB=vz_test
USER_NAME=vz_test
PASSWORD_FILE="$ROOT/password"

pg_bin() {
  local dir
  dir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
  if [ -z "$dir" ] || [ ! -x "$dir/initdb" ]; then
    echo "pg-test-server: PostgreSQL server binaries not found (package postgresql)" >&2
    exit 1
  fi
  echo "$dir"
}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

print_env() {
  echo "export VZ_PG_HOST=127.0.0.1"
  echo "export VZ_PG_PORT=$PORT"
  echo "export VZ_PG_DATABASE=$DB"
  echo "export VZ_PG_USER=$USER_NAME"
  printf 'export VZ_PG_PASSWORD=%q\n' "$(cat "$PASSWORD_FILE")"
}

start() {
  local bin
  bin="$(pg_bin)"
  if [ -f "$DATA/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$DATA" status >/dev/null 2>&1; then
    print_env
    return
  fi
  rm -rf "$ROOT"
  mkdir -p "$ROOT"
  # A password with characters that need brace quoting in an ODBC connection string.
  echo "vz;P{w}d=$RANDOM$RANDOM" >"$PASSWORD_FILE"
  chmod 600 "$PASSWORD_FILE"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$ROOT"; fi
  as_owner "$bin/initdb" -D "$DATA" -U postgres -E UTF8 --locale=C.UTF-8 \
    --auth-local=trust --auth-host=scram-sha-256 >"$ROOT/initdb.log" 2>&1 ||
    { cat "$ROOT/initdb.log" >&2; exit 1; }
  as_owner "$bin/pg_ctl" -D "$DATA" -l "$ROOT/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $PORT -k $ROOT -c fsync=off -c full_page_writes=off" \
    start >/dev/null || { cat "$ROOT/server.log" >&2; exit 1; }
  local pw
  pw="$(cat "$PASSWORD_FILE")"
  pw="${pw//\'/\'\'}"
  as_owner "$bin/psql" -q -v ON_ERROR_STOP=1 -h "$ROOT" -p "$PORT" -U postgres -d postgres <<SQL >/dev/null
CREATE ROLE $USER_NAME LOGIN CREATEDB PASSWORD '$pw';
CREATE DATABASE $DB OWNER $USER_NAME ENCODING 'UTF8';
SQL
  print_env
}

stop() {
  local bin
  bin="$(pg_bin)"
  if [ -d "$DATA" ]; then
    as_owner "$bin/pg_ctl" -D "$DATA" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$ROOT"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) print_env ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
