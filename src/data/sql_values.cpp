// SQL literals, field type classes and name utilities of DB_Dll.
//
// SQLValue writes a value as the text of an SQL literal: quoted with "'" (quotes inside
// doubled, so a name such as O'Neil stays one literal), as a number with "." as its
// decimal point ("@"), or as it is. Null is NULL without quotes.
//
// The classifiers compare an ADO field type code as a number: Empty and Null are no type,
// a text that is not a number is a type mismatch (error 13), as comparing it with a
// number always was.
//
// The name utilities split, bracket and strip table, column, connection and file names;
// they never check that a name is valid SQL. StripOwner writes its result back into the
// caller's variable, and stSTF does so for names with an owner, table and column. The
// arguments they refuse (stSTF part 0 of a name without ".", StripConnect of a name that
// starts with "->", StripBrackets of "[" alone) are error 5 for the caller.
#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>

#include "data/db_dll.h"
#include "platform/basic/text.h"

namespace vz {
namespace {

bool IsOneOf(const Variant& code, std::initializer_list<int> codes) {
  if (code.IsEmpty() || code.IsNull()) return false;
  const double d = code.ToDouble();  // a text that is no number: error 13
  return std::any_of(codes.begin(), codes.end(), [d](int c) { return d == c; });
}

}  // namespace

Variant DB_Dll::SQLValue(const Variant& Valor, const std::string& Tipo) {
  Variant v = Valor;
  std::string open;
  std::string close;
  if (Tipo == "@" && !v.IsNull()) {
    const Currency number = Util().ValorNumerico(v.ToText());
    v = Variant(Util().Reemplazar(Variant(number).ToText(), ",", "."));
  } else if (Tipo == "'") {
    open = "'";
    close = "'";
  }
  std::string body;
  if (v.IsNull()) {
    if (Tipo == "@") {
      body = "0";
    } else {
      body = "NULL";
      open.clear();
      close.clear();
    }
  } else {
    body = v.ToText();
    if (Tipo == "'") body = text::ReplaceExact(body, "'", "''");
  }
  return Variant(open + body + close);
}

std::string DB_Dll::DateTimeLiteral(const Date& d) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  d.ToParts(year, month, day, hour, minute, second);
  const std::string date = fmt::format("{:04d}-{:02d}-{:02d}", year, month, day);
  const std::string time = fmt::format("{:02d}:{:02d}:{:02d}", hour, minute, second);
  if (text::Contains(gConnString, "ORACLE") || gCnn.SqlDialect() == ado::Dialect::Oracle)
    return "TO_DATE('" + date + " " + time + "','YYYY-MM-DD HH24:MI:SS')";
  if (gCnn.SqlDialect() == ado::Dialect::SqlServer) return "'" + date + "T" + time + "'";
  return "'" + date + " " + time + "'";
}

bool DB_Dll::adodate(const Variant& Qtype) { return IsOneOf(Qtype, {7, 133, 137, 134, 135, 64}); }
bool DB_Dll::ADOText(const Variant& Qtype) { return IsOneOf(Qtype, {8, 201, 203, 200, 202, 130}); }
bool DB_Dll::ADONumeric(const Variant& Qtype) {
  return IsOneOf(Qtype, {20, 14, 5, 3, 131, 4, 2, 16, 21, 19, 18, 17});
}
bool DB_Dll::ADOCurrency(const Variant& Qtype) { return IsOneOf(Qtype, {6}); }
bool DB_Dll::ADOBoolean(const Variant& Qtype) { return IsOneOf(Qtype, {11}); }

std::string DB_Dll::stSTF(std::string& rsName, int16_t rnPart) {
  const std::size_t first = rsName.find('.');
  const bool owner = first != std::string::npos && rsName.find('.', first + 1) != std::string::npos;
  if (owner) {
    rsName = StripOwner(rsName);
    return rsName;
  }
  if (rnPart != 0) return first == std::string::npos ? rsName : rsName.substr(first + 1);
  if (first == std::string::npos) RaiseInvalidCall("stSTF");
  return rsName.substr(0, first);
}

std::string DB_Dll::AddBrackets(const std::string& rObjName) {
  if (rObjName.empty() || rObjName.front() == '[' || rObjName.find(' ') == std::string::npos) return rObjName;
  return "[" + text::ReplaceExact(rObjName, "]", "]]") + "]";
}

std::string DB_Dll::StripConnect(const std::string& rsTblName) {
  const std::size_t arrow = rsTblName.find("->");
  if (arrow == std::string::npos) return rsTblName;
  if (arrow == 0) RaiseInvalidCall("StripConnect");
  std::string before = rsTblName.substr(0, arrow);
  if (before.back() == ' ') before.pop_back();
  return before;
}

std::string DB_Dll::StripBrackets(const std::string& rsObjName) {
  if (rsObjName.empty() || rsObjName.front() != '[') return rsObjName;
  if (rsObjName.size() == 1) RaiseInvalidCall("StripBrackets");
  std::string inner = rsObjName.substr(1);
  if (inner.back() == ']') inner.pop_back();
  return text::ReplaceExact(inner, "]]", "]");
}

std::string DB_Dll::StripOwner(std::string& rsTblName) {
  const std::size_t dot = rsTblName.find('.');
  if (dot != std::string::npos) rsTblName = rsTblName.substr(dot + 1);
  return rsTblName;
}

std::string DB_Dll::StripFileName(const std::string& rsFileName) {
  const std::size_t sep = rsFileName.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : rsFileName.substr(0, sep);
}

}  // namespace vz
