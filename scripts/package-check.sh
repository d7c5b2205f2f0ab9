#!/usr/bin/env bash
# Builds the Debian packages of a build folder and proves them as a new installation would
# meet them:
#   1. cpack makes velk2zot and velk2zot-gui (into BUILD/packages);
#   2. lintian finds no error in them;
#   3. they are unpacked into a scratch folder, and systemd-analyze checks the nightly run's
#      units there;
#   4. velk2zot-batch --demo runs from the unpacked tree as a user who cannot write the
#      executable's folder: the per-user folder (~/.local/state/velk2zot, mode 0700) takes
#      the program's files, the summary is exact, and a second run with one row the ZOT
#      database refuses ends with 1, counts that row as failed and logs it in QMERR.LOG
#      there.
# As root, the runs are made as the user "nobody"; otherwise the unpacked tree is made
# read-only for them.
#   bash scripts/package-check.sh build/release
set -euo pipefail
BUILD=$(cd "${1:?usage: package-check.sh BUILD_DIR}" && pwd)
SCRATCH=$(mktemp -d /tmp/velk2zot-packages.XXXXXX)
cleanup() {
  chmod -R u+w "$SCRATCH" 2>/dev/null || true
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

fail() {
  echo "package-check: $*" >&2
  exit 1
}

echo "-- cpack"
rm -rf "$BUILD/packages"
(cd "$BUILD" && cpack -G DEB -B "$BUILD/packages" >"$SCRATCH/cpack.log" 2>&1) || { cat "$SCRATCH/cpack.log" >&2; fail "cpack failed"; }
DEBS=("$BUILD"/packages/velk2zot_*.deb "$BUILD"/packages/velk2zot-gui_*.deb)
for deb in "${DEBS[@]}"; do
  [ -f "$deb" ] || fail "no package $deb"
  dpkg-deb -f "$deb" Package Version Depends | sed 's/^/   /'
done

echo "-- lintian"
# Errors fail; warnings and notes are shown.
set +e
lintian --fail-on error "${DEBS[@]}" >"$SCRATCH/lintian.log" 2>&1
code=$?
set -e
grep -v "^running with root privileges" "$SCRATCH/lintian.log" | sed 's/^/   /' || true
[ "$code" -eq 0 ] || fail "lintian found errors (exit $code)"

echo "-- unpack into $SCRATCH/root"
ROOTFS="$SCRATCH/root"
for deb in "${DEBS[@]}"; do dpkg-deb -x "$deb" "$ROOTFS"; done
BATCH="$ROOTFS/usr/bin/velk2zot-batch"
[ -x "$BATCH" ] && [ -x "$ROOTFS/usr/bin/velk2zot" ] || fail "the programs are not in usr/bin"

if command -v systemd-analyze >/dev/null 2>&1; then
  echo "-- systemd-analyze verify"
  # The checker needs the system's targets inside the root it is given.
  cp /lib/systemd/system/*.target "$ROOTFS/lib/systemd/system/"
  out=$(systemd-analyze verify --root="$ROOTFS" --man=no velk2zot-batch.service velk2zot-batch.timer 2>&1) ||
    fail "systemd-analyze: $out"
  [ -z "$out" ] || fail "systemd-analyze: $out"
  rm -f "$ROOTFS"/lib/systemd/system/*.target
fi

echo "-- velk2zot-batch --demo from the unpacked tree, read-only program folder"
HOMEDIR="$SCRATCH/home"
WORK="$SCRATCH/work"
mkdir -p "$HOMEDIR" "$WORK"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody: "$HOMEDIR" "$WORK"
  chmod 0755 "$SCRATCH"
  as_user() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }
else
  chmod -R a-w "$ROOTFS"
  as_user() { "$@"; }
fi
run_demo() {
  (cd "$WORK" && as_user env -i PATH=/usr/bin:/bin HOME="$HOMEDIR" LANG=C.UTF-8 "$BATCH" --demo demo "$@")
}
STATE="$HOMEDIR/.local/state/velk2zot"
EXE_DIR="$ROOTFS/usr/bin"

set +e
run_demo >"$SCRATCH/out1" 2>"$SCRATCH/err1"
code=$?
set -e
[ "$code" -eq 0 ] || { cat "$SCRATCH/err1" >&2; fail "first demo run ended with $code"; }
expect() {  # FILE TEXT
  grep -qF -- "$2" "$1" || { cat "$1" >&2; fail "missing in $(basename "$1"): $2"; }
}
expect "$SCRATCH/err1" "carpeta del programa: $STATE (carpeta del usuario; la del ejecutable no se puede escribir)"
expect "$SCRATCH/out1" "total: leídos 2500, nuevos 2500, actualizados 0, sin cambios 0, no encontrados 0, fallidos 0;"
[ -f "$STATE/consultas.qmb" ] || fail "consultas.qmb is not in the per-user folder"
[ "$(stat -c %a "$STATE")" = 700 ] || fail "the per-user folder's mode is $(stat -c %a "$STATE"), not 700"
[ "$(stat -c %a "$HOMEDIR/.local/state")" = 700 ] || fail "the folders made above it are not 0700"

# One client the ZOT database refuses to rewrite, after a change in the VELK database.
sqlite3 "$WORK/demo/zot.db" "CREATE TRIGGER rechazo BEFORE UPDATE ON MA_Clientes WHEN OLD.CODIGO = '000007'
  BEGIN SELECT RAISE(ABORT, 'cliente bloqueado por la prueba del paquete'); END;"
sqlite3 "$WORK/demo/velk.db" "UPDATE ma_clientes SET razon_social = 'Cambio de la prueba' WHERE CODIGO = '000007'"
set +e
run_demo >"$SCRATCH/out2" 2>"$SCRATCH/err2"
code=$?
set -e
[ "$code" -eq 1 ] || { cat "$SCRATCH/err2" >&2; fail "second demo run ended with $code, not 1"; }
expect "$SCRATCH/out2" "clientes: leídos 2000, nuevos 0, actualizados 0, sin cambios 1999, no encontrados 0, fallidos 1;"
expect "$SCRATCH/out2" "proveedores: leídos 500, nuevos 0, actualizados 0, sin cambios 500, no encontrados 0, fallidos 0;"
[ -f "$STATE/QMERR.LOG" ] || fail "QMERR.LOG is not in the per-user folder"
expect "$STATE/QMERR.LOG" "cliente bloqueado por la prueba del paquete"
[ ! -e "$EXE_DIR/QMERR.LOG" ] && [ ! -e "$EXE_DIR/consultas.qmb" ] || fail "files were written beside the executable"
echo "package-check: packages built, lintian clean of errors, the unpacked demo run exact"
