// The contents of a ZOT database as the synchronisation writes them, for comparing runs
// value by value across engines: every mapped column of MA_Clientes and MA_proveedores,
// one line per record in code order, each value in a form that does not depend on the
// engine's types (numbers and Booleans as numbers, dates as dates, texts as they are).
#pragma once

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

inline std::vector<std::string> TargetRows(const std::string& connectionString) {
  ado::Connection c;
  c.Open(connectionString);
  std::vector<std::string> lines;
  for (const char* sql :
       {"SELECT CODIGO, razon_social, inactivo, Codigo_Velk, Domicilio, Localidad, Cod_Pos, Provincia, Telefono, Cuit, "
        "IvaCond, TIPO_DOCUMENTO, Limite_Credito, Contacto, Cond_Venta, Bonificacion, Observaciones, Ruteo, "
        "Gran_contrib, Codigo_Sucursal, Clave FROM MA_Clientes ORDER BY CODIGO",
        "SELECT CODIGO, razon_social, Domicilio, Localidad, Cp, Provincia, Telefono, Cuit, inactivo, IvaCond, "
        "Responsable FROM MA_proveedores ORDER BY CODIGO"}) {
    std::unique_ptr<ado::Recordset> rs = c.Execute(sql);
    for (; !rs->Eof(); rs->MoveNext()) {
      std::string line;
      for (int i = 0; i < rs->FieldCount(); ++i) line += CanonicalValue(rs->Fields(i).Value()) + "|";
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace vz::test
