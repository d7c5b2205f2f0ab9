/*
 * Builds the SQL texts and connection strings the data layer sends: the lookups' SELECT queries,
 * the MAX and MIN aggregate queries and the provider connection strings. KindOf turns a type code
 * into the way the searched value is written (quoted text, date, normalised number or verbatim),
 * and each lookup builder switches on it. Condition texts are appended as given; only the searched
 * text values pass through Literal.
 */
#include "data/sql_texts.h"

#include "platform/ado/connection.h"
#include "platform/basic/text.h"

namespace vz::sqltext {
namespace {

// A variant as the "&" operator joins it: Null joins as nothing.
std::string Joined(const Variant& v) { return v.IsNull() ? std::string() : v.ToText(); }

// Callers write the surrounding single quotes themselves, so QuoteSql's result goes between them.
std::string Literal(const std::string& value) { return text::QuoteSql(value); }

// The condition part shared by the existence tests: a condition that carries its own
// " WHERE " goes after one blank, any other one after " WHERE ".
std::string WithCondition(const std::string& prefix, const std::string& Tabla, const std::string& Condicion) {
  // With Tabla "T", a condition "A = 1" gives "SELECT TOP 1 * FROM T WHERE A = 1".
  if (text::Contains(Condicion, " WHERE ")) return prefix + Tabla + " " + Condicion;
  return prefix + Tabla + " WHERE " + Condicion;
}

std::string Aggregate(const char* function, const char* alias, const std::string& QueTabla,
                      const std::string& QueCampo) {
  // With "MAX", "MAYOR", "Clientes" and "Codigo" this gives "SELECT MAX(Codigo) AS MAYOR FROM
  // Clientes", and the alias is the column name read back.
  return std::string("SELECT ") + function + "(" + QueCampo + ") AS " + alias + " FROM " + QueTabla;
}

}  // namespace

std::string OracleConnectionString(const std::string& dbName, const std::string& usuario,
                                   const std::string& password) {
  using ado::QuoteConnectionValue;
  // Each value passes through QuoteConnectionValue before it is placed after its key.
  return "Provider=OraOLEDB.Oracle.1;Data Source=" + QuoteConnectionValue(dbName) +
         ";User Id=" + QuoteConnectionValue(usuario) + ";Password=" + QuoteConnectionValue(password) + ";";
}

std::string SqlServerConnectionString(const std::string& provider, const std::string& servidor,
                                      const std::string& dbName, const std::string& usuario,
                                      const std::string& password, const std::string& extended) {
  using ado::QuoteConnectionValue;
  // The provider and the extended text go in unquoted, and extended follows the final ";".
  return "PROVIDER=" + provider + ";" + "Server=" + QuoteConnectionValue(servidor) + ";" +
         "Database =" + QuoteConnectionValue(dbName) + ";" + "UId=" + QuoteConnectionValue(usuario) + ";" +
         "Pwd=" + QuoteConnectionValue(password) + ";" + extended;
}

// The code is compared as a double. A Null, or any code other than 3, 4, 5, 7 or 8, leaves the
// value verbatim.
KeyKind KindOf(const Variant& TipoDato) {
  if (TipoDato.IsNull()) return KeyKind::Verbatim;
  const double code = TipoDato.ToDouble();
  if (code == 8) return KeyKind::Text;
  if (code == 7) return KeyKind::Date;
  if (code == 3 || code == 5 || code == 4) return KeyKind::Number;
  return KeyKind::Verbatim;
}

// Writes the number NumericPrefix reads from the value back through FormatDouble, trimmed, so the
// key goes in as a number and not as the raw text.
std::string NumberText(const std::string& value) { return text::Trim(FormatDouble(NumericPrefix(value))); }

std::string DatosTablaQuery(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                            const Variant& TipoDato, const std::string& Condicion, bool UsaTrim) {
  // Whitespace only counts as no condition. Otherwise the untrimmed condition is joined with " AND
  // ".
  const std::string tail = text::Trim(Condicion).empty() ? std::string() : " AND " + Condicion;
  const std::string head = "SELECT TOP 1 * FROM " + Tabla;
  switch (KindOf(TipoDato)) {
    case KeyKind::Text:
      // The value is always trimmed for text. UsaTrim also trims the column side in SQL.
      if (UsaTrim)
        return head + " WHERE LTRIM(RTRIM(" + Campo + ")) ='" + Literal(text::Trim(ValorBuscado)) + "' " + tail;
      return head + " WHERE " + Campo + " ='" + Literal(text::Trim(ValorBuscado)) + "' " + tail;
    case KeyKind::Date:
      return head + " WHERE " + Campo + " = #" + text::Trim(ValorBuscado) + "# " + tail;
    case KeyKind::Number:
      return head + " WHERE " + Campo + " = " + NumberText(ValorBuscado) + tail;
    case KeyKind::Verbatim:
      break;
  }
  // Verbatim values go in exactly as passed, with no quoting or trimming.
  return head + " WHERE " + Campo + " = " + ValorBuscado + tail;
}

std::string ExisteEnTablaQuery(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                               const Variant& TipoDato, const std::string& Condicion) {
  // A non-empty condition replaces the key test entirely, so value, field and type are ignored.
  // Unlike DatosTablaQuery, this test is not trimmed, so a condition of blanks alone still takes
  // this path.
  if (!Condicion.empty()) return WithCondition("SELECT TOP 1 * FROM ", Tabla, Condicion);
  switch (KindOf(TipoDato)) {
    case KeyKind::Text:
      // Both the column and the value are trimmed before comparing.
      return "SELECT TOP 1  * FROM " + Tabla + " WHERE LTRIM(RTRIM(" + Campo + ")) ='" +
             Literal(text::Trim(ValorBuscado)) + "'";
    case KeyKind::Date:
      return "SELECT TOP 1 * FROM " + Tabla + " WHERE " + Campo + " = " + text::Trim(ValorBuscado) + " ";
    case KeyKind::Number:
      return "SELECT TOP 1 * FROM " + Tabla + " WHERE " + Campo + " = " + NumberText(ValorBuscado);
    case KeyKind::Verbatim:
      break;
  }
  return "SELECT TOP 1 * FROM " + Tabla + " WHERE " + Campo + " = " + ValorBuscado;
}

std::string ExisteEnTablaSTQuery(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                                 const Variant& TipoDato, const std::string& Condicion) {
  // Same shape as ExisteEnTablaQuery but without TOP 1, so every matching row comes back.
  if (!Condicion.empty()) return WithCondition("SELECT * FROM ", Tabla, Condicion);
  const std::string head = "SELECT * FROM " + Tabla + " WHERE " + Campo;
  switch (KindOf(TipoDato)) {
    case KeyKind::Text:
      // Unlike ExisteEnTablaQuery, neither the column nor the value is trimmed here.
      return head + " ='" + Literal(ValorBuscado) + "'";
    case KeyKind::Date:
      return head + " = " + text::Trim(ValorBuscado) + " ";
    case KeyKind::Number:
      return head + " = " + NumberText(ValorBuscado);
    case KeyKind::Verbatim:
      break;
  }
  return head + " = " + ValorBuscado;
}

std::string BuscaMaximoQuery(const std::string& QueTabla, const std::string& QueCampo,
                             const std::optional<Variant>& Condicion) {
  std::string sql = Aggregate("MAX", "MAYOR", QueTabla, QueCampo);
  // A present condition is joined, with Null as empty, then trimmed. An absent one leaves the
  // query without WHERE.
  if (Condicion) sql += " WHERE " + text::Trim(Joined(*Condicion));
  return sql;
}

std::string BuscaMinimoQuery(const std::string& QueTabla, const std::string& QueCampo,
                             const std::optional<Variant>& Condicion) {
  std::string sql = Aggregate("MIN", "MENOR", QueTabla, QueCampo);
  if (Condicion) sql += " WHERE " + text::Trim(Joined(*Condicion));
  return sql;
}

std::string BuscaUltimoCodigoQuery(const std::string& QueTabla, const std::string& QueCampo,
                                   const std::string& Condicion) {
  std::string sql = Aggregate("MAX", "MAYOR", QueTabla, QueCampo);
  // A blank condition adds nothing. Any other is appended untrimmed, and the query is the same MAX
  // as BuscaMaximo's.
  if (!text::Trim(Condicion).empty()) sql += " WHERE " + Condicion;
  return sql;
}

}  // namespace vz::sqltext
