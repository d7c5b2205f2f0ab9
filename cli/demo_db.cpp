/*
 * Builds the demo VELK and ZOT SQLite files. CreateFile makes a fresh .partial file, switches it
 * to WAL, runs the schema and a fill callback inside one transaction, and only then renames the
 * file into place. The fills insert clients and suppliers drawn from a seeded linear congruential
 * generator, so the rows depend only on the requested size, and they add the configuration keys
 * that point VELK at the ZOT file. CodeWidth fixes one width for every code so that ClientCode and
 * SupplierCode pad alike. PointVelkAtZot later rewrites the ZOT path of an existing VELK file.
 */
#include "demo_db.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/basic/new_file.h"

namespace vz::cli {
namespace {

// Owns an open SQLite handle; the file's WAL is checkpointed and removed on close.
struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Appends SQLite's last error for db to the message; a null handle means sqlite3_open_v2 could not
// allocate one.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "sin memoria"));
}

Db OpenNew(const std::string& path) {
  sqlite3* raw = nullptr;
  // There is no SQLITE_OPEN_CREATE flag, so the file must already exist (CreateFile made it
  // empty), and NOFOLLOW refuses a symbolic link as the path.
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
  // Wrapped before the check, because SQLite can return a handle even when the open fails, and
  // that handle must still be closed.
  Db db(raw);
  if (rc != SQLITE_OK) Fail(raw, "no se pudo crear \"" + path + "\"");
  return db;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    // Prefers the message that sqlite3_exec allocated, which must be freed with sqlite3_free
    // whichever text ends up used.
    const std::string text = msg ? msg : sqlite3_errmsg(db);
    sqlite3_free(msg);
    throw std::runtime_error(text);
  }
}

Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) Fail(db, sql);
  return Stmt(st);
}

// A column value for an insert: Null, text, integer or real.
struct Value {
  enum Kind { kNull, kText, kInt, kReal } kind = kNull;
  std::string text;
  int64_t integer = 0;
  double real = 0;
};
Value Null() { return {}; }
Value Text(std::string s) { return {Value::kText, std::move(s), 0, 0}; }
Value Int(int64_t i) { return {Value::kInt, {}, i, 0}; }
Value Real(double d) { return {Value::kReal, {}, 0, d}; }

void InsertRow(sqlite3* db, sqlite3_stmt* st, const std::vector<Value>& values) {
  // Reset lets one prepared statement serve every row. Reset does not clear bindings, so each call
  // must supply every parameter, in order from 1.
  sqlite3_reset(st);
  int i = 1;
  for (const Value& v : values) {
    switch (v.kind) {
      case Value::kNull: sqlite3_bind_null(st, i); break;
      // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long
      // v.text lives.
      case Value::kText: sqlite3_bind_text(st, i, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT); break;
      case Value::kInt: sqlite3_bind_int64(st, i, v.integer); break;
      case Value::kReal: sqlite3_bind_double(st, i, v.real); break;
    }
    ++i;
  }
  // Any result other than SQLITE_DONE, a constraint violation for instance, raises with SQLite's
  // message.
  if (sqlite3_step(st) != SQLITE_DONE) Fail(db, "insert");
}

// The same sequence on every machine: a 64-bit linear congruential generator.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint32_t Next() {
    // Unsigned overflow wraps modulo 2^64 by definition, so the sequence is identical on every
    // platform.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Returns the top 31 bits of the state (bits 33 to 63).
    return static_cast<uint32_t>(state_ >> 33);
  }
  // n must be positive; the result lies in 0..n-1, so Below(9) yields 0 to 8.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  template <std::size_t N>
  const char* Pick(const std::array<const char*, N>& list) { return list[static_cast<std::size_t>(Below(static_cast<int>(N)))]; }

 private:
  uint64_t state_;
};

constexpr std::array<const char*, 24> kApellidos = {
    "Gómez", "Núñez", "Peña", "Martínez", "Fernández", "Rodríguez", "López", "Díaz",
    "Pérez", "Sánchez", "Romero", "Álvarez", "Benítez", "Acuña", "Muñoz", "Ibáñez",
    "O'Connor", "D'Amico", "Giménez", "Suárez", "Castaño", "Ordóñez", "Müller", "Quiñones"};
constexpr std::array<const char*, 16> kNombres = {
    "José", "María", "Inés", "Andrés", "Martín", "Sofía", "Lucía", "Ramón",
    "Héctor", "Verónica", "Julián", "Agustín", "Belén", "Ángel", "Mónica", "Germán"};
constexpr std::array<const char*, 12> kRubros = {
    "Distribuidora", "Ferretería", "Panadería", "Librería", "Construcciones", "Transportes",
    "Agropecuaria", "Metalúrgica", "Óptica", "Farmacia", "Lubricentro", "Almacén"};
constexpr std::array<const char*, 6> kFormas = {"S.A.", "S.R.L.", "Hnos.", "y Cía.", "S.A.S.", "S.C."};
constexpr std::array<const char*, 14> kCalles = {
    "San Martín", "Belgrano", "Rivadavia", "Av. Colón", "Bv. Oroño", "Güemes", "Sarmiento",
    "Mitre", "25 de Mayo", "Italia", "Entre Ríos", "Deán Funes", "Av. Vélez Sársfield", "Pasaje O'Gorman"};
// Localities by province (IDProvincia 1..12 of ta_provincias) and their postal prefix.
struct Lugar {
  const char* localidad;
  const char* prefijo;
};
constexpr std::array<Lugar, 12> kLugares = {{
    {"La Plata", "B1900"}, {"Córdoba", "X5000"}, {"Rosario", "S2000"}, {"Paraná", "E3100"},
    {"Godoy Cruz", "M5501"}, {"San Miguel de Tucumán", "T4000"}, {"Neuquén", "Q8300"},
    {"San Carlos de Bariloche", "R8400"}, {"Salta", "A4400"}, {"Trelew", "U9100"},
    {"Buenos Aires", "C1001"}, {"Villa Mercedes", "D5730"},
}};
constexpr std::array<const char*, 6> kObservaciones = {
    "Entregar por la tarde; no atiende sábados",
    "Cliente con cuenta corriente en revisión",
    "Llamar antes de la visita del técnico",
    "Dirección de facturación distinta: ver legajo",
    "Pide factura \"A\" siempre",
    "Acceso por el portón de atrás, preguntar por Don Ñato",
};

// Zero-pads to at least width digits: Padded(42, 5) gives "00042", and a longer number is not cut.
std::string Padded(int n, int width) { return fmt::format("{:0{}d}", n, width); }

// A value with blanks around it now and then, for the trimming rules of the transfers.
std::string Blanks(Random& r, std::string s) {
  // Three of the nine outcomes add blanks (leading, trailing or both); the other six return s
  // unchanged.
  switch (r.Below(9)) {
    case 0: return "  " + s;
    case 1: return s + "   ";
    case 2: return " " + s + " ";
    default: return s;
  }
}

std::string PersonName(Random& r) { return std::string(r.Pick(kApellidos)) + ", " + r.Pick(kNombres); }

std::string CompanyName(Random& r) {
  return std::string(r.Pick(kRubros)) + " " + r.Pick(kApellidos) + " " + r.Pick(kFormas);
}

std::string Cuit(Random& r, bool company) {
  // The prefix is 30 for companies and 20 for people, followed by eight digits from 10000000 to
  // 99999998 and one final digit 0..9, as in "30-12345678-5".
  return fmt::format("{}-{:08d}-{}", company ? 30 : 20, 10000000 + r.Below(89999999), r.Below(10));
}

// The address and contact fields shared by clients and suppliers.
struct Domicilio {
  Value calle, numero, piso, departamento, localidad, cpostal, idProvincia, telefono, contacto;
};

Domicilio MakeDomicilio(Random& r, int n) {
  Domicilio d;
  // One draw picks both the locality and the id (provincia + 1), so the postal prefix always
  // matches the province.
  const int provincia = r.Below(12);
  const Lugar& lugar = kLugares[static_cast<std::size_t>(provincia)];
  // Null fields depend on n, not on the generator: rows 41, 82 and so on get a Null street and use
  // no draw for it.
  d.calle = n % 41 == 0 ? Null() : Text(Blanks(r, r.Pick(kCalles)));
  d.numero = Text(std::to_string(1 + r.Below(4999)));
  const bool departamento = r.Below(4) == 0;
  // About one address in four gets a floor and a unit. The floor is "PB" one time in six,
  // otherwise 1..12, and the unit is a letter A..F.
  d.piso = departamento ? Text(r.Below(6) == 0 ? "PB" : std::to_string(1 + r.Below(12))) : Null();
  d.departamento = departamento ? Text(std::string(1, static_cast<char>('A' + r.Below(6)))) : Null();
  // One locality in fifteen keeps a trailing blank.
  d.localidad = n % 53 == 0 ? Null() : Text(r.Below(15) == 0 ? std::string(lugar.localidad) + " " : lugar.localidad);
  // The postal code is the province prefix plus three digits 000..998: prefix "X5000" with draw 7
  // gives "X5000007".
  d.cpostal = Text(Blanks(r, fmt::format("{}{:03d}", lugar.prefijo, r.Below(999))));
  // A province that is not in ta_provincias leaves the view's Provincia Null.
  d.idProvincia = n % 97 == 0 ? Null() : Int(provincia + 1);
  d.telefono = n % 19 == 0 ? Null() : Text(Blanks(r, fmt::format("0{} {}-{:04d}", 11 + r.Below(380), 400 + r.Below(500), r.Below(10000))));
  d.contacto = n % 7 == 0 ? Null() : Text(Blanks(r, std::string(r.Pick(kNombres)) + " " + r.Pick(kApellidos)));
  return d;
}

std::string FechaAlta(Random& r) {
  // Dates run from 2005 to 2023; days stop at 28, so every month is valid.
  return fmt::format("{:04d}-{:02d}-{:02d} 00:00:00", 2005 + r.Below(19), 1 + r.Below(12), 1 + r.Below(28));
}

void FillClients(sqlite3* db, int count, int width) {
  Stmt st = Prepare(db,
                    "INSERT INTO ma_clientes (CODIGO, razon_social, Nombre_Fantasia, Dada_De_Baja, CodigoOpcional, Calle, "
                    "Numero, Piso, Departamento, Localidad, CPostal, IDProvincia, Telefono, Email, NUMERO_DOCUMENTO, IVA, "
                    "Documento_Tipo, Limite_Credito, Contacto, IDCond_Cpra_Vta, Descuento, Observaciones, Zona, Fecha_Alta) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // The seed is fixed, so the same count always yields the same clients.
  Random r(0x56454C4BULL);
  for (int n = 1; n <= count; ++n) {
    // Two clients in three are companies. Only companies get a Nombre_Fantasia and Documento_Tipo
    // 80; people get 96.
    const bool company = r.Below(3) != 0;
    std::string nombre = company ? CompanyName(r) : PersonName(r);
    if (n % 31 == 0) nombre += " ";  // copied as read: razon_social is never trimmed
    // Every 101st client has a Null Dada_De_Baja; otherwise every 23rd is marked removed (1).
    Value baja = n % 101 == 0 ? Null() : Int(n % 23 == 0 ? 1 : 0);
    Value opcional = Null();
    // The first matching divisor wins: client 143 (11·13) gets only blanks, not the ALT code.
    if (n % 11 == 0) opcional = Text("   ");
    else if (n % 13 == 0) opcional = Text(fmt::format(" ALT-{:04d}", n));
    else if (n % 17 == 0) opcional = Text("");
    else if (n % 29 == 0) opcional = Text(fmt::format("V{:05d}", n));
    const Domicilio d = MakeDomicilio(r, n);
    const int iva = std::array<int, 4>{1, 4, 5, 6}[static_cast<std::size_t>(r.Below(4))];
    // The credit limit is 0 one time in five; otherwise it is a multiple of 500 up to 100000, plus
    // 0.5 one time in four, so draw 3 gives 2000 or 2000.5.
    const double limite = r.Below(5) == 0 ? 0.0 : 500.0 * (1 + r.Below(200)) + (r.Below(4) == 0 ? 0.5 : 0.0);
    const double descuento = std::array<double, 5>{0, 0, 2.5, 5, 10}[static_cast<std::size_t>(r.Below(5))];
    // The elements of a braced list are evaluated left to right, so the draws made inside it
    // happen in column order.
    InsertRow(db, st.get(),
              {Text(ClientCode(n, width)), Text(nombre), company ? Text(r.Pick(kApellidos)) : Null(), baja, opcional,
               d.calle, d.numero, d.piso, d.departamento, d.localidad, d.cpostal, d.idProvincia, d.telefono,
               n % 3 == 0 ? Null() : Text(fmt::format("cliente{}@example.com", n)),
               n % 43 == 0 ? Null() : Text(Cuit(r, company)), Int(iva), Int(company ? 80 : 96), Real(limite),
               d.contacto, Int(1 + r.Below(4)), Real(descuento),
               n % 9 == 0 ? Text(kObservaciones[static_cast<std::size_t>(r.Below(6))]) : Null(),
               n % 5 == 0 ? Null() : Text(fmt::format("Z{:02d}", 1 + r.Below(12))), Text(FechaAlta(r))});
  }
}

void FillSuppliers(sqlite3* db, int count, int width) {
  Stmt st = Prepare(db,
                    "INSERT INTO ma_proveedores (CODIGO, razon_social, Dada_De_Baja, Calle, Numero, Piso, Departamento, "
                    "Localidad, CPostal, IDProvincia, Telefono, NUMERO_DOCUMENTO, IVA, Contacto, Cuenta_Contable, Fecha_Alta) "
                    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // Suppliers use a seed of their own, so their rows do not change with the number of clients.
  Random r(0x5A4F54ULL);
  for (int n = 1; n <= count; ++n) {
    const Domicilio d = MakeDomicilio(r, n);
    // Every 89th supplier has a Null Dada_De_Baja; otherwise every 27th is marked removed.
    Value baja = n % 89 == 0 ? Null() : Int(n % 27 == 0 ? 1 : 0);
    // IVA is 6 one time in five and 1 otherwise; the account is "2.1.1." followed by 001..300.
    InsertRow(db, st.get(),
              {Text(SupplierCode(n, width)), Text(CompanyName(r)), baja, d.calle, d.numero, d.piso, d.departamento,
               d.localidad, d.cpostal, d.idProvincia, d.telefono, n % 37 == 0 ? Null() : Text(Cuit(r, true)),
               Int(r.Below(5) == 0 ? 6 : 1), d.contacto, Text(fmt::format("2.1.1.{:03d}", 1 + r.Below(300))),
               Text(FechaAlta(r))});
  }
}

void SetConfig(sqlite3* db, const char* clave, const std::string& valor) {
  // INSERT OR REPLACE lets a key be set again; ValorAux is always Null here.
  Stmt st = Prepare(db, "INSERT OR REPLACE INTO ta_configuracion (Clave, Valor, ValorAux) VALUES (?, ?, NULL)");
  InsertRow(db, st.get(), {Text(clave), Text(valor)});
}

// Builds the file under a temporary name of its own (made new, never through a link) and
// renames it when complete.
template <typename Fill>
void CreateFile(const std::string& path, const char* schema, Fill fill) {
  // NewFile creates the .partial file itself; the name actually made is read back from
  // made.Name().
  NewFile made;
  if (!made.Create(path + ".partial")) {
    throw std::runtime_error("no se pudo " + made.Step() + " \"" + path + ".partial\": " + made.Error());
  }
  const std::string partial = made.Name();
  // Closed before SQLite opens the same file by name.
  made.Close();
  try {
    Db db = OpenNew(partial);
    // WAL is set before BEGIN, because SQLite cannot switch into WAL mode inside a transaction.
    Exec(db.get(), "PRAGMA journal_mode=WAL");
    Exec(db.get(), "BEGIN");
    Exec(db.get(), schema);
    // Schema and rows commit together, so a failed fill never leaves a partly filled database.
    fill(db.get());
    Exec(db.get(), "COMMIT");
  } catch (...) {
    // The Db handle was already destroyed on leaving the try block, so the partial file and its
    // WAL and shared-memory files can be removed before rethrowing.
    std::filesystem::remove(partial);
    std::filesystem::remove(partial + "-wal");
    std::filesystem::remove(partial + "-shm");
    throw;
  }
  // The rename happens only after the handle is closed, so the file appears under path complete.
  std::filesystem::rename(partial, path);
}

}  // namespace

int CodeWidth(const DemoSize& size) {
  int digits = 1;
  // Counts the digits of the larger count. For 2000 clients and 500 suppliers, 2000 has 4 digits;
  // plus one gives 5, which is raised to the minimum of 6.
  for (int n = std::max(size.clientes, size.proveedores); n >= 10; n /= 10) ++digits;
  return std::max(6, digits + 1);
}

std::string ClientCode(int n, int width) {
  // One client code carries an apostrophe, as some real codes do.
  if (n == 777) return std::string(static_cast<std::size_t>(width - 4), '0') + "'777";
  return Padded(n, width);
}

std::string SupplierCode(int n, int width) {
  // Supplier 42 becomes "P'" plus 42 padded to width-2, as in "P'0042" for width 6. Every other
  // supplier is "P" plus width-1 digits, as in "P00007".
  if (n == 42) return "P'" + Padded(42, width - 2);
  return "P" + Padded(n, width - 1);
}

void CreateVelkDatabase(const std::string& path, const std::string& zotPath, const DemoSize& size) {
  const int width = CodeWidth(size);
  // DIGITOS_CUENTA holds the same width as the codes, and the ZOT_ keys name an SQLite target at
  // zotPath.
  CreateFile(path, kVelkSchemaSql, [&](sqlite3* db) {
    FillClients(db, size.clientes, width);
    FillSuppliers(db, size.proveedores, width);
    SetConfig(db, "DIGITOS_CUENTA", std::to_string(width));
    SetConfig(db, "ZOT_Servidor", "(sqlite)");
    SetConfig(db, "ZOT_BaseDeDatos", zotPath);
    SetConfig(db, "ZOT_Usuario", "zot");
    SetConfig(db, "ZOT_Password", "zot");
  });
}

void CreateZotDatabase(const std::string& path) {
  // The ZOT file gets only its schema and no rows.
  CreateFile(path, kZotSchemaSql, [](sqlite3*) {});
}

void PointVelkAtZot(const std::string& velkPath, const std::string& zotPath) {
  sqlite3* raw = nullptr;
  // Opens without the create flag, so a missing VELK file fails instead of being made.
  const int rc = sqlite3_open_v2(velkPath.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) Fail(raw, "no se pudo abrir \"" + velkPath + "\"");
  // ?1 is bound once and used twice. IS NOT skips a row whose value already equals zotPath, but
  // still updates a Null Valor.
  Stmt st = Prepare(db.get(), "UPDATE ta_configuracion SET Valor = ?1 WHERE Clave = 'ZOT_BaseDeDatos' AND Valor IS NOT ?1");
  // InsertRow works for any statement: it binds, steps the update, and raises unless the step
  // reports done.
  InsertRow(db.get(), st.get(), {Text(zotPath)});
}

}  // namespace vz::cli
