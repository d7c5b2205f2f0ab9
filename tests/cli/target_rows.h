// The contents of a ZOT database as the synchronisation writes them, for comparing runs
// value by value across engines: every mapped column of MA_Clientes and MA_proveedores,
// one line per record in code order, each value in a form that does not depend on the
// engine's types (numbers and Booleans as numbers, dates as dates, texts as they are).
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/basic/variant.h"

namespace vz::test {

inline std::string CanonicalValue(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: return "NULL";
    case VarType::Boolean: return v.ToBool() ? "1" : "0";
    case VarType::String: return "'" + v.AsString() + "'";
    case VarType::Date: return FormatDate(v.ToDate());
    default: return FormatDouble(v.ToDouble());
  }
}

constexpr const char* kClientColumns =
    "CODIGO, razon_social, inactivo, Codigo_Velk, Domicilio, Localidad, Cod_Pos, Provincia, Telefono, Cuit, IvaCond, "
    "TIPO_DOCUMENTO, Limite_Credito, Contacto, Cond_Venta, Bonificacion, Observaciones, Ruteo, Gran_contrib, "
    "Codigo_Sucursal, Clave";
constexpr const char* kSupplierColumns =
    "CODIGO, razon_social, Domicilio, Localidad, Cp, Provincia, Telefono, Cuit, inactivo, IvaCond, Responsable";

inline std::vector<std::string> TargetRows(const std::string& connectionString) {
  ado::Connection c;
  c.Open(connectionString);
  std::vector<std::string> lines;
  for (const std::string& sql : {std::string("SELECT ") + kClientColumns + " FROM MA_Clientes ORDER BY CODIGO",
                                std::string("SELECT ") + kSupplierColumns + " FROM MA_proveedores ORDER BY CODIGO"}) {
    std::unique_ptr<ado::Recordset> rs = c.Execute(sql);
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string line;
      for (int i = 0; i < rs->FieldCount(); ++i) line += CanonicalValue(rs->Fields(i).Value()) + "|";
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// The same records of a SQLite file as SQLite holds them, read with SQLite itself: each
// value with its storage class (an integer -1 and 1 differ, as do the real 80500.00004
// and the integer 80500, or the texts '5' and '5.0').
inline std::vector<std::string> RawTargetRows(const std::string& path) {
  std::vector<std::string> lines;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {"cannot open " + path};
  }
  for (const std::string& sql : {std::string("SELECT ") + kClientColumns + " FROM MA_Clientes ORDER BY CODIGO",
                                std::string("SELECT ") + kSupplierColumns + " FROM MA_proveedores ORDER BY CODIGO"}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      lines.push_back(sqlite3_errmsg(db));
      continue;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string line;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const char* kinds[] = {"?", "i:", "r:", "t:", "b:", "null"};
        const int type = sqlite3_column_type(st, i);
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        line += std::string(kinds[type <= 5 ? type : 0]) + (type == SQLITE_NULL || !text ? "" : text) + "|";
      }
      lines.push_back(std::move(line));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return lines;
}

}  // namespace vz::test
