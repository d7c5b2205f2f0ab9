#!/usr/bin/env bash
# scripts/pg-test-server.sh as the test command and engineers use it: every start gets a
# folder and a port of its own (or the ones given), nobody but the owner gets in (another
# local account is refused through the loopback port and through the socket), the files
# the script writes as root lie where the server's user cannot plant a link, and `stop`
# ends only the server of the environment it is given.
#   pg_test_server_test.sh PATH/TO/pg-test-server.sh
set -euo pipefail
script=$1

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: connecting as another local account (runuser -u nobody) needs root"
  exit 77
fi
if ! ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  echo "skipped: the PostgreSQL server (package postgresql) is not installed"
  exit 77
fi

work=$(mktemp -d)
chmod 0711 "$work"  # the server runs as "postgres" inside it when started as root
cleanup() {
  for f in "$work"/*.env; do
    [ -f "$f" ] && (set +u; . "$f"; bash "$script" stop >/dev/null 2>&1) || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Reads one variable of an environment file that `start` printed.
val() { (set +u; . "$1"; eval "printf '%s' \"\$$2\""); }

as_nobody() { runuser -u nobody -- "$@" </dev/null >/dev/null 2>&1; }

# Below the kernel's range for outgoing connections, whose local ends could take the port
# between this check and the start.
low=$(awk '{print $1}' /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 60000)
[ "$low" -gt 21000 ] || low=60000
given_port=""
for _ in $(seq 1 200); do
  p=$((20000 + RANDOM % (low - 20000)))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then given_port=$p; break; fi
done
[ -n "$given_port" ] || fail "no free port for the test"

# A: folder and port given, as engineers run it side by side.
VZ_PG_ROOT="$work/given" VZ_PG_PORT="$given_port" bash "$script" start >"$work/a.env" ||
  fail "start with VZ_PG_ROOT and VZ_PG_PORT"
# B: nothing given.
env -u VZ_PG_ROOT -u VZ_PG_PORT bash "$script" start >"$work/b.env" || fail "start with nothing given"

a_root=$(val "$work/a.env" VZ_PG_ROOT)
a_port=$(val "$work/a.env" VZ_PG_PORT)
b_root=$(val "$work/b.env" VZ_PG_ROOT)
b_port=$(val "$work/b.env" VZ_PG_PORT)
[ "$a_root" = "$work/given" ] || fail "A's folder is $a_root, not the one given"
[ "$a_port" = "$given_port" ] || fail "A's port is $a_port, not the one given"
[ "$b_root" != "$a_root" ] && [ "$b_port" != "$a_port" ] || fail "two servers share folder or port"

for env_file in "$work/a.env" "$work/b.env"; do
  root=$(val "$env_file" VZ_PG_ROOT)
  port=$(val "$env_file" VZ_PG_PORT)
  user=$(val "$env_file" VZ_PG_USER)
  db=$(val "$env_file" VZ_PG_DATABASE)
  # Started as root: the caller's folder, which the server's user may only pass through
  # (0710, group postgres), and the server's own subfolder pg/.
  [ "$(stat -c %a:%U:%G "$root")" = 710:root:postgres ] || fail "$root is not private (mode $(stat -c %a:%U:%G "$root"))"
  [ "$(stat -c %a:%U "$root/pg")" = 700:postgres ] || fail "$root/pg is not the server's alone"
  [ "$(stat -c %a "$root/pg/.s.PGSQL.$port")" = 700 ] || fail "the socket of $root is open to others"
  # What root writes stays where the server's user cannot plant a link.
  ! runuser -u postgres -- touch "$root/planted" 2>/dev/null || fail "the server's user can write the script's folder"
  for own in password port initdb.log; do
    [ "$(stat -c %U "$root/$own")" = root ] || fail "$root/$own is not the caller's"
  done
  got=$(PGPASSWORD=$(val "$env_file" VZ_PG_PASSWORD) psql -X -w -h 127.0.0.1 -p "$port" -U "$user" -d "$db" -Atc 'select 41 + 1') ||
    fail "the owner cannot log in with the printed password"
  [ "$got" = 42 ] || fail "the owner's query gave '$got'"
  for role in postgres "$user"; do
    ! as_nobody psql -X -w -h 127.0.0.1 -p "$port" -U "$role" -d postgres -c 'select 1' ||
      fail "another local account logged in as $role through the loopback port"
    ! as_nobody psql -X -w -h "$root/pg" -p "$port" -U "$role" -d postgres -c 'select 1' ||
      fail "another local account logged in as $role through the socket"
  done
  ! as_nobody cat "$root/password" || fail "another local account read the password file"
done

# Stopping A leaves B running.
(set +u; . "$work/a.env"; bash "$script" stop) || fail "stop A"
rm -f "$work/a.env"
[ ! -e "$a_root" ] || fail "A's folder is still there after stop"
PGPASSWORD=$(val "$work/b.env" VZ_PG_PASSWORD) psql -X -w -h 127.0.0.1 -p "$b_port" -U vz_test -d vz_test -Atc 'select 1' >/dev/null ||
  fail "stopping A stopped B"
(set +u; . "$work/b.env"; bash "$script" stop) || fail "stop B"
rm -f "$work/b.env"
[ ! -e "$b_root" ] || fail "B's folder is still there after stop"
echo "pg-test-server: private folders, ports and passwords; stop ends only its own server"
