// The texts DB_Dll builds, as pure functions: connection strings and the queries of the
// row lookups. Every text is the system's own, character for character, with two safe
// forms:
// - a connection-string value that holds ";", a quote, or leading or trailing blanks is
//   quoted the way connection strings allow (ado::QuoteConnectionValue), so the engine
//   reads it back whole; plain values go in as they are;
// - a ValorBuscado placed inside a quoted SQL literal ('...') has its single quotes
//   doubled. Values placed outside quotes (dates between "#", numbers, verbatim keys)
//   and the table, column and condition texts go in as given: they come from the
//   program, not from the operator.
#pragma once

#include <optional>
#include <string>

#include "platform/basic/variant.h"

namespace vz::sqltext {

// "Provider=OraOLEDB.Oracle.1;Data Source=<db>;User Id=<user>;Password=<pw>;"
std::string OracleConnectionString(const std::string& dbName, const std::string& usuario,
                                   const std::string& password);
// "PROVIDER=<provider>;Server=<srv>;Database =<db>;UId=<user>;Pwd=<pw>;" then `extended`.
std::string SqlServerConnectionString(const std::string& provider, const std::string& servidor,
                                      const std::string& dbName, const std::string& usuario,
                                      const std::string& password, const std::string& extended);

// How a key value is written into a lookup query, by the data type code TipoDato
// (compared as a number: 8 text, 7 date, 3/5/4 number, anything else verbatim; Null and
// Empty are verbatim; a text that is no number is error 13).
enum class KeyKind { Text, Date, Number, Verbatim };
KeyKind KindOf(const Variant& TipoDato);

// The number at the start of `value` (Val), as plain decimal text: "12abc" -> "12",
// "abc" -> "0", "-2.5" -> "-2.5".
std::string NumberText(const std::string& value);

std::string DatosTablaQuery(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                            const Variant& TipoDato, const std::string& Condicion, bool UsaTrim);
std::string ExisteEnTablaQuery(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                               const Variant& TipoDato, const std::string& Condicion);
std::string ExisteEnTablaSTQuery(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                                 const Variant& TipoDato, const std::string& Condicion);

// "SELECT MAX(<campo>) AS MAYOR FROM <tabla>" (MIN / MENOR), with " WHERE " and the
// trimmed condition when one is passed (a Null condition counts as empty text).
std::string BuscaMaximoQuery(const std::string& QueTabla, const std::string& QueCampo,
                             const std::optional<Variant>& Condicion);
std::string BuscaMinimoQuery(const std::string& QueTabla, const std::string& QueCampo,
                             const std::optional<Variant>& Condicion);
// As BuscaMaximoQuery, with the condition untrimmed and only when its trimmed text is
// not empty.
std::string BuscaUltimoCodigoQuery(const std::string& QueTabla, const std::string& QueCampo,
                                   const std::string& Condicion);

}  // namespace vz::sqltext
