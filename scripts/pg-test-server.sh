#!/usr/bin/env bash
# A throw-away PostgreSQL server for the ODBC tests.
#
#   scripts/pg-test-server.sh start   makes a cluster in a folder of its own, starts it on a
#                                      loopback port, creates the test user and database and
#                                      prints the environment the ODBC tests read (eval it)
#   scripts/pg-test-server.sh stop    stops the server of VZ_PG_ROOT and removes its folder
#   scripts/pg-test-server.sh env     prints the environment of VZ_PG_ROOT's server again
#
# Settings (environment): VZ_PG_PORT, the port (default: a free one, chosen at start);
# VZ_PG_ROOT, the folder of the cluster (default: a fresh `mktemp -d` folder). The printed
# environment names both, so `stop` and `env` after an eval find the server that `start`
# made; two runs at once each get their own folder and port.
#
# Nobody but its owner gets in: the folder is 0700, the local socket lives in it with
# permissions 0700, and every connection (socket or loopback TCP) needs a password
# (scram-sha-256). Runs the server as the "postgres" user when started as root (the server
# refuses to run as root).
#
# Layout of the folder: the script's own files (the test user's password, the port,
# initdb's log) stay in the folder itself, which only the caller may write; the server's
# files (cluster, socket, server log, the superuser's password file) are in its subfolder
# pg/, the only place the server's user writes. Started as root, the folder is 0710 with
# group postgres (the server reaches pg/ through it and reads nothing else), pg/ belongs
# to postgres, and whatever a postgres process does in pg/ (a link planted there) never
# makes root write a file: root writes only into the folder of its own.
set -euo pipefail

DB=vz_test
USER_NAME=vz_test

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

# The folder of an existing cluster, from VZ_PG_ROOT; fails when there is none.
existing_root() {
  if [ -z "${VZ_PG_ROOT:-}" ]; then
    echo "pg-test-server: VZ_PG_ROOT is not set (eval the output of 'start' first)" >&2
    exit 1
  fi
  echo "$VZ_PG_ROOT"
}

print_env() {
  local root=$1
  echo "export VZ_PG_ROOT=$(printf '%q' "$root")"
  echo "export VZ_PG_HOST=127.0.0.1"
  echo "export VZ_PG_PORT=$(cat "$root/port" 2>/dev/null || echo "${VZ_PG_PORT:-}")"
  echo "export VZ_PG_DATABASE=$DB"
  echo "export VZ_PG_USER=$USER_NAME"
  printf 'export VZ_PG_PASSWORD=%q\n' "$(cat "$root/password")"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A port below the kernel's range for the local ends of outgoing connections (which could
# take a port from that range at any moment) from 20000 up.
port_candidate() {
  local low
  low=$(awk '{print $1}' /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true)
  if [ -n "$low" ] && [ "$low" -gt 21000 ]; then
    echo $((20000 + RANDOM % (low - 20000)))
  else
    echo $((20000 + RANDOM % 40000))
  fi
}

# A port nothing listens on now; the start retries with another when it is taken meanwhile.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$(port_candidate)
    if ! port_in_use "$p"; then
      echo "$p"
      return
    fi
  done
  echo "pg-test-server: no free port found" >&2
  exit 1
}

start() {
  local bin root port tries
  bin="$(pg_bin)"
  if [ -n "${VZ_PG_ROOT:-}" ]; then
    root="$VZ_PG_ROOT"
    if [ -f "$root/pg/data/postmaster.pid" ] && as_owner "$bin/pg_ctl" -D "$root/pg/data" status >/dev/null 2>&1; then
      print_env "$root"
      return
    fi
    # A folder we were given: made private when new; an existing one must be ours.
    if [ -L "$root" ]; then
      echo "pg-test-server: $root is a symbolic link" >&2
      exit 1
    fi
    if [ -e "$root" ]; then
      if [ ! -d "$root" ] || [ ! -O "$root" ]; then
        echo "pg-test-server: $root is not a folder of ours" >&2
        exit 1
      fi
      rm -rf "${root:?}/pg" "$root/password" "$root/port" "$root/initdb.log"
      chmod 0700 "$root"
    else
      mkdir -m 0700 "$root"
    fi
  else
    root="$(mktemp -d "${TMPDIR:-/tmp}/vz-pg.XXXXXXXX")"
  fi
  local pg="$root/pg"
  mkdir -m 0700 "$pg"

  # Passwords with characters that need brace quoting in an ODBC connection string. The
  # server's files are made before the server's user gets its folder.
  (umask 077
   echo "vz;P{w}d=$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')" >"$root/password"
   local su
   su="$(od -An -N16 -tx8 /dev/urandom | tr -d ' \n')"
   echo "$su" >"$pg/superuser-password"
   echo "*:*:*:postgres:$su" >"$pg/pgpass")
  if [ "$(id -u)" -eq 0 ]; then
    chown -R postgres: "$pg"
    chgrp postgres "$root"
    chmod 0710 "$root"
  fi
  as_owner "$bin/initdb" -D "$pg/data" -U postgres -E UTF8 --locale=C.UTF-8 \
    --pwfile="$pg/superuser-password" --auth-local=scram-sha-256 --auth-host=scram-sha-256 \
    >"$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }

  port="${VZ_PG_PORT:-}"
  for tries in 1 2 3 4 5; do
    [ -n "$port" ] || port="$(free_port)"
    if as_owner "$bin/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $pg -c unix_socket_permissions=0700 -c fsync=off -c full_page_writes=off" \
      start >/dev/null; then
      break
    fi
    # Taken by someone else meanwhile: another free port, unless the port was given.
    if [ -n "${VZ_PG_PORT:-}" ] || [ "$tries" = 5 ]; then
      as_owner cat "$pg/server.log" >&2
      exit 1
    fi
    port=""
  done
  echo "$port" >"$root/port"

  local pw
  pw="$(cat "$root/password")"
  pw="${pw//\'/\'\'}"
  as_owner env PGPASSFILE="$pg/pgpass" "$bin/psql" -q -w -v ON_ERROR_STOP=1 \
    -h "$pg" -p "$port" -U postgres -d postgres <<SQL >/dev/null
CREATE ROLE $USER_NAME LOGIN CREATEDB PASSWORD '$pw';
CREATE DATABASE $DB OWNER $USER_NAME ENCODING 'UTF8';
SQL
  print_env "$root"
}

stop() {
  local bin root
  bin="$(pg_bin)"
  root="$(existing_root)"
  if [ -d "$root/pg/data" ]; then
    as_owner "$bin/pg_ctl" -D "$root/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$root"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  env) print_env "$(existing_root)" ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
