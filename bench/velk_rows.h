// The demo VELK rows mapped as the transfers map them, read with the SQLite library itself:
// the hand-written baselines of the benchmarks (per-row loops, set-based loads) use them.
//
// Db and Stmt wrap a SQLite file and a prepared statement (failures raise
// std::runtime_error). A Mapping names a source view, its target table and key, the source
// columns read, the target columns written and how each value is made from a source row
// (the transfers' field mapping: plain values, trims, the joined address, the client's
// optional code). Last() is the target code: the last `digits` characters.
#pragma once

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vz::bench {

// Owns one SQLite connection to a file that must already exist: the flags lack SQLITE_OPEN_CREATE,
// so a missing path makes the constructor throw. Copying is deleted so that exactly one destructor
// closes the handle.
struct Db {
  explicit Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("open " + path);
    // The same journal settings the engine uses.
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  ~Db() { sqlite3_close_v2(db); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  // Reads the connection's last error message, so it must be called straight after the failing
  // call, before another call on the same connection replaces that message.
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
  }
  void Exec(const std::string& sql) const {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  sqlite3* db = nullptr;
};

// Holds a reference to its Db, so the Db must outlive every Stmt made from it; declaring the Db
// first in a scope destroys it last.
struct Stmt {
  Stmt(const Db& d, const std::string& sql) : db(d) {
    if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) d.Fail(sql);
  }
  ~Stmt() { sqlite3_finalize(st); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  // Returns true for each result row and false when the statement is done. Any other code throws,
  // with the statement's SQL text as the message.
  bool Step() const {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db.Fail(sqlite3_sql(st));
    return false;
  }
  // Rewinds the statement and sets every parameter back to NULL, so a reused statement must have
  // all its parameters bound again before the next Step.
  void Reset() const {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `s` may be destroyed right after the call.
  // The explicit length keeps any embedded NUL bytes.
  void BindText(int i, const std::string& s) const {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  // A NULL column gives an empty string, so NULL and '' look the same through this accessor.
  std::string Text(int i) const {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  const Db& db;
  sqlite3_stmt* st = nullptr;
};

// Trims spaces only, not tabs or newlines, the same as SQL trim(x, ' ') in SetBased. For example,
// "  ab  " gives "ab", and an all-blank string gives "".
inline std::string TrimBlanks(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// A value for a target column: the source column itself, or text made from it.
struct Cell {
  // The kind chooses which one of i, d or t holds the value; the other two keep their defaults.
  enum Kind { kNull, kInt, kReal, kText } kind = kNull;
  int64_t i = 0;
  double d = 0;
  std::string t;
  // Copies the column by its storage class, because the column pointers become invalid after the
  // next step or reset. A blob falls to the default branch and is read as text.
  static Cell Of(sqlite3_stmt* st, int col) {
    Cell c;
    switch (sqlite3_column_type(st, col)) {
      case SQLITE_INTEGER: c.kind = kInt, c.i = sqlite3_column_int64(st, col); break;
      case SQLITE_FLOAT: c.kind = kReal, c.d = sqlite3_column_double(st, col); break;
      case SQLITE_NULL: break;
      default: c.kind = kText, c.t = reinterpret_cast<const char*>(sqlite3_column_text(st, col)); break;
    }
    return c;
  }
  static Cell Text(std::string s) {
    Cell c;
    c.kind = kText;
    c.t = std::move(s);
    return c;
  }
  // Text is bound transient, so the Cell may be destroyed before the statement is stepped.
  void Bind(sqlite3_stmt* st, int i) const {
    switch (kind) {
      case kNull: sqlite3_bind_null(st, i); break;
      case kInt: sqlite3_bind_int64(st, i, this->i); break;
      case kReal: sqlite3_bind_double(st, i, d); break;
      case kText: sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT); break;
    }
  }
};

// ValorCampo: Null gives an empty text.
inline Cell Plain(sqlite3_stmt* st, int col) {
  // Turns NULL into '' to match ifnull(x, '') in SetBased, while integers and reals keep their
  // type.
  Cell c = Cell::Of(st, col);
  if (c.kind == Cell::kNull) return Cell::Text("");
  return c;
}
inline std::string PlainText(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}
inline Cell Trimmed(sqlite3_stmt* st, int col) { return Cell::Text(TrimBlanks(PlainText(st, col))); }

// One table's mapping for the per-row baseline: the source columns read, and how each
// target column is made from them.
struct Mapping {
  const char* view;
  const char* table;
  const char* key;
  // This is the select list. The column indexes that `values` reads follow its order.
  std::string sourceColumns;
  // Must line up one to one with the vector that `values` returns: PerRowLoop binds cell i to
  // placeholder i+1 and puts the key after the last cell.
  std::vector<const char*> targetColumns;
  std::function<std::vector<Cell>(sqlite3_stmt* src, const std::string& codigoDestino)> values;
};

// Reads 20 source columns and writes 21 target columns. The last three targets are constants:
// Gran_contrib is 0, and Codigo_Sucursal and Clave are empty.
inline Mapping ClientMapping() {
  return {"vt_clientes", "MA_Clientes", "IdCliente",
          "razon_social, Dada_De_Baja, CodigoOpcional, Calle, Numero, Piso, Departamento, Localidad, CPostal, "
          "Provincia, Telefono, NUMERO_DOCUMENTO, IVA, Documento_Tipo, Limite_Credito, Contacto, IDCond_Cpra_Vta, "
          "Descuento, Observaciones, Zona",
          {"CODIGO", "razon_social", "inactivo", "Codigo_Velk", "Domicilio", "Localidad", "Cod_Pos", "Provincia",
           "Telefono", "Cuit", "IvaCond", "TIPO_DOCUMENTO", "Limite_Credito", "Contacto", "Cond_Venta", "Bonificacion",
           "Observaciones", "Ruteo", "Gran_contrib", "Codigo_Sucursal", "Clave"},
          [](sqlite3_stmt* s, const std::string& destino) {
            const std::string opcional = PlainText(s, 2);
            // When CodigoOpcional is NULL or only blanks, Codigo_Velk takes the trimmed target
            // code. Otherwise it keeps the optional code untrimmed, as the CASE in SetBased does.
            const bool usarDestino = sqlite3_column_type(s, 2) == SQLITE_NULL || TrimBlanks(opcional).empty();
            // A kInt cell with i left at 0 binds the integer 0, matching the literal 0 in the
            // set-based load.
            Cell gran;
            gran.kind = Cell::kInt;
            // The address joins four parts with single spaces, and a NULL part counts as empty. So
            // a row whose four parts are all NULL yields three spaces, not an empty string.
            return std::vector<Cell>{
                Cell::Text(destino), Plain(s, 0), Cell::Of(s, 1),
                usarDestino ? Cell::Text(TrimBlanks(destino)) : Plain(s, 2),
                Cell::Text(PlainText(s, 3) + " " + PlainText(s, 4) + " " + PlainText(s, 5) + " " + PlainText(s, 6)),
                Plain(s, 7), Trimmed(s, 8), Trimmed(s, 9), Trimmed(s, 10), Plain(s, 11), Plain(s, 12), Plain(s, 13),
                Plain(s, 14), Trimmed(s, 15), Plain(s, 16), Plain(s, 17), Plain(s, 18), Plain(s, 19), gran,
                Cell::Text(""), Cell::Text("")};
          }};
}

// Unlike the client mapping, this one trims Calle inside the joined address, and it also trims
// Localidad and Contacto.
inline Mapping SupplierMapping() {
  return {"vt_proveedores", "MA_proveedores", "IdProveedor",
          "razon_social, Calle, Numero, Piso, Departamento, Localidad, CPostal, Provincia, Telefono, "
          "NUMERO_DOCUMENTO, Dada_De_Baja, IVA, Contacto",
          {"CODIGO", "razon_social", "Domicilio", "Localidad", "Cp", "Provincia", "Telefono", "Cuit", "inactivo",
           "IvaCond", "Responsable"},
          [](sqlite3_stmt* s, const std::string& destino) {
            return std::vector<Cell>{
                Cell::Text(destino), Plain(s, 0),
                Cell::Text(TrimBlanks(PlainText(s, 1)) + " " + PlainText(s, 2) + " " + PlainText(s, 3) + " " +
                           PlainText(s, 4)),
                Trimmed(s, 5), Trimmed(s, 6), Trimmed(s, 7), Trimmed(s, 8), Plain(s, 9), Cell::Of(s, 10),
                Plain(s, 11), Trimmed(s, 12)};
          }};
}

// Keeps the last `digits` characters; for example, "000123" with 4 gives "0123". A code no longer
// than `digits` comes back whole, and a `digits` of zero or less gives "". For positive widths
// this matches substr(CODIGO, -d).
inline std::string Last(const std::string& code, int digits) {
  if (digits <= 0) return "";
  return code.size() <= static_cast<std::size_t>(digits) ? code : code.substr(code.size() - static_cast<std::size_t>(digits));
}

// The set-based load on SQLite: one upsert per table (INSERT ... SELECT from the attached
// VELK file ... ON CONFLICT DO UPDATE), in one transaction.
inline void SetBased(const std::string& velkPath, const std::string& zotPath, int digits) {
  Db zot(zotPath);
  // Attaching the VELK file lets a single statement read its views and write the ZOT tables in the
  // same connection.
  zot.Exec(fmt::format("ATTACH DATABASE '{}' AS velk", velkPath));
  const std::string d = std::to_string(digits);
  // Both upserts share one transaction. If either one throws, COMMIT is never reached, and closing
  // the connection in Db's destructor rolls the open transaction back.
  zot.Exec("BEGIN");
  // SQLite requires a WHERE clause on an INSERT ... SELECT that carries an upsert, to keep ON
  // CONFLICT from being parsed as a join's ON; hence "WHERE true". ON CONFLICT (CODIGO) needs a
  // unique index on CODIGO. The update leaves CODIGO itself untouched.
  zot.Exec(
      "INSERT INTO MA_Clientes (CODIGO, razon_social, inactivo, Codigo_Velk, Domicilio, Localidad, Cod_Pos, Provincia, "
      "Telefono, Cuit, IvaCond, TIPO_DOCUMENTO, Limite_Credito, Contacto, Cond_Venta, Bonificacion, Observaciones, "
      "Ruteo, Gran_contrib, Codigo_Sucursal, Clave) "
      "SELECT substr(CODIGO, -" + d + "), ifnull(razon_social, ''), Dada_De_Baja, "
      "CASE WHEN CodigoOpcional IS NULL OR trim(CodigoOpcional, ' ') = '' THEN trim(substr(CODIGO, -" + d + "), ' ') "
      "ELSE CodigoOpcional END, "
      "ifnull(Calle, '') || ' ' || ifnull(Numero, '') || ' ' || ifnull(Piso, '') || ' ' || ifnull(Departamento, ''), "
      "ifnull(Localidad, ''), trim(ifnull(CPostal, ''), ' '), trim(ifnull(Provincia, ''), ' '), "
      "trim(ifnull(Telefono, ''), ' '), ifnull(NUMERO_DOCUMENTO, ''), ifnull(IVA, ''), ifnull(Documento_Tipo, ''), "
      "ifnull(Limite_Credito, ''), trim(ifnull(Contacto, ''), ' '), ifnull(IDCond_Cpra_Vta, ''), ifnull(Descuento, ''), "
      "ifnull(Observaciones, ''), ifnull(Zona, ''), 0, '', '' "
      "FROM velk.vt_clientes WHERE true "
      "ON CONFLICT (CODIGO) DO UPDATE SET razon_social = excluded.razon_social, inactivo = excluded.inactivo, "
      "Codigo_Velk = excluded.Codigo_Velk, Domicilio = excluded.Domicilio, Localidad = excluded.Localidad, "
      "Cod_Pos = excluded.Cod_Pos, Provincia = excluded.Provincia, Telefono = excluded.Telefono, Cuit = excluded.Cuit, "
      "IvaCond = excluded.IvaCond, TIPO_DOCUMENTO = excluded.TIPO_DOCUMENTO, Limite_Credito = excluded.Limite_Credito, "
      "Contacto = excluded.Contacto, Cond_Venta = excluded.Cond_Venta, Bonificacion = excluded.Bonificacion, "
      "Observaciones = excluded.Observaciones, Ruteo = excluded.Ruteo, Gran_contrib = excluded.Gran_contrib, "
      "Codigo_Sucursal = excluded.Codigo_Sucursal, Clave = excluded.Clave");
  // This is the supplier twin of the client upsert. Calle, Localidad and Contacto are trimmed
  // here, mirroring SupplierMapping.
  zot.Exec(
      "INSERT INTO MA_proveedores (CODIGO, razon_social, Domicilio, Localidad, Cp, Provincia, Telefono, Cuit, inactivo, "
      "IvaCond, Responsable) "
      "SELECT substr(CODIGO, -" + d + "), ifnull(razon_social, ''), "
      "trim(ifnull(Calle, ''), ' ') || ' ' || ifnull(Numero, '') || ' ' || ifnull(Piso, '') || ' ' || "
      "ifnull(Departamento, ''), trim(ifnull(Localidad, ''), ' '), trim(ifnull(CPostal, ''), ' '), "
      "trim(ifnull(Provincia, ''), ' '), trim(ifnull(Telefono, ''), ' '), ifnull(NUMERO_DOCUMENTO, ''), Dada_De_Baja, "
      "ifnull(IVA, ''), trim(ifnull(Contacto, ''), ' ') "
      "FROM velk.vt_proveedores WHERE true "
      "ON CONFLICT (CODIGO) DO UPDATE SET razon_social = excluded.razon_social, Domicilio = excluded.Domicilio, "
      "Localidad = excluded.Localidad, Cp = excluded.Cp, Provincia = excluded.Provincia, Telefono = excluded.Telefono, "
      "Cuit = excluded.Cuit, inactivo = excluded.inactivo, IvaCond = excluded.IvaCond, Responsable = excluded.Responsable");
  zot.Exec("COMMIT");
  // The detach comes only after COMMIT, so the attached file is released once the transaction has
  // ended.
  zot.Exec("DETACH DATABASE velk");
}

}  // namespace vz::bench
