// ORACLE_Dicc: the textual rewrite of the framework's SQL Server text for Oracle.
//
// Nothing is parsed: patterns are found and replaced ignoring letter case, string
// literals and names included. A text is rewritten only when the instance's gConnString
// names Oracle; a single word only turns "LEN" into "LENGTH". Otherwise ten rewrites run
// in order: TOP n to a ROWNUM condition (TOP as a whole word followed by a blank, so
// "laptop " or a column STOPPED leaves the text alone), LEN( to LENGTH(, brackets to double quotes,
// quoted day-first dates to TO_DATE, Charindex, CONVERT, "= ''" after WHERE to IS NULL,
// style 103 inside TO_CHAR, SUBSTRING and ISNULL.
//
// Error 5 (invalid call) for a text with an odd number of single quotes, and for a
// "top " whose remaining text has no blank after the limit.
#include <fmt/format.h>

#include <cctype>

#include "data/db_dll.h"
#include "platform/basic/text.h"

namespace vz {
namespace {

using text::Contains;
using text::InStr;
using text::Left;
using text::Mid;
using text::Replace;
using text::Trim;

constexpr const char* kRoutine = "ORACLE_Dicc";

// Letters (any non-ASCII character counts as one), digits and "_".
bool IsWordCharacter(const std::string& c) {
  const auto u = static_cast<unsigned char>(c.empty() ? ' ' : c[0]);
  return std::isalnum(u) || u == '_' || u >= 0x80;
}

// Position of the first "top " that starts a word; 0 when there is none.
int64_t FindTop(const std::string& Valor) {
  for (int64_t p = InStr(Valor, "top "); p > 0; p = InStr(Valor, "top ", p + 1)) {
    if (p == 1 || !IsWordCharacter(Mid(Valor, p - 1, 1))) return p;
  }
  return 0;
}

std::string RowLimit(const std::string& Valor, int64_t top) {
  const std::string head = Left(Valor, top - 1);
  const std::string rest = Trim(Mid(Valor, top + 3));
  const int64_t blank = InStr(rest, " ");
  if (blank == 0) RaiseInvalidCall(kRoutine);
  const std::string n = Left(rest, blank - 1);
  std::string body = Mid(rest, blank + 1);

  const int64_t group = InStr(Valor, " GROUP BY ");
  const int64_t order = InStr(Valor, "ORDER BY ");
  const std::string tailG = group > 0 ? Mid(Valor, group) : std::string();
  const std::string tailO = group == 0 && order > 0 ? Mid(Valor, order) : std::string();
  const std::string limit = Contains(Valor, " WHERE ") ? " AND ROWNUM <= " + n : " WHERE ROWNUM <= " + n;

  if (!tailG.empty()) body = Replace(body, Trim(tailG), " ");
  if (!tailO.empty()) body = Replace(body, Trim(tailO), " ");
  return head + " " + body + " " + limit + " " + tailG + " " + tailO;
}

// A literal counts as a date when it is written day first as d/m/yyyy (one or two digits
// for day and month, blanks around allowed) and names a real day.
bool DayFirstDate(const std::string& literal, Date& out) {
  const std::string s = Trim(literal);
  std::size_t i = 0;
  auto digits = [&](std::size_t min, std::size_t max) {
    std::size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < max) ++i;
    return i - start >= min && (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])));
  };
  auto slash = [&] {
    if (i < s.size() && s[i] == '/') {
      ++i;
      return true;
    }
    return false;
  };
  if (!(digits(1, 2) && slash() && digits(1, 2) && slash() && digits(4, 4) && i == s.size())) return false;
  return ParseDate(s, out);
}

std::string DateLiterals(const std::string& S) {
  std::string copy = S;
  int64_t scan = 1;
  while (true) {
    const int64_t open = InStr(S, "'", scan);
    if (open == 0) break;
    const int64_t close = InStr(S, "'", open + 1);
    if (close == 0) RaiseInvalidCall(kRoutine);
    const std::string literal = Mid(S, open + 1, close - open - 1);
    Date date;
    if (DayFirstDate(literal, date)) {
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
      date.ToParts(year, month, day, hour, minute, second);
      copy = Replace(copy, "'" + literal + "'",
                     fmt::format("TO_DATE('{:02d}/{:02d}/{:04d}','DD/MM/YYYY')", day, month, year));
    }
    scan = close + 1;
  }
  while (Contains(copy, "TO_DATE(TO_DATE(")) {
    copy = Replace(copy, "TO_DATE(TO_DATE(", "TO_DATE(");
    copy = Replace(copy, "'DD/MM/YYYY'),'DD/MM/YYYY')", "'DD/MM/YYYY')");
  }
  return copy;
}

// From the first "WHERE " on, `find` becomes " IS NULL ".
std::string NullAfterWhere(const std::string& S, const std::string& find) {
  const int64_t where = InStr(S, "WHERE ");
  if (where == 0) return S;
  return Left(S, where - 1) + Replace(Mid(S, where), find, " IS NULL ");
}

std::string DateStyle103(std::string S) {
  int64_t p = InStr(S, "103");
  while (p > 0) {
    const int64_t paren = text::InStrRev(Left(S, p), "(");
    if (paren >= 8 && text::EqualsNoCase(Mid(S, paren - 7, 8), "TO_CHAR(")) {
      S = Left(S, p - 1) + "'DD/MM/YYYY'" + Mid(S, p + 3);
    }
    p = InStr(S, "103", p + 3);
  }
  return S;
}

}  // namespace

std::string DB_Dll::ORACLE_Dicc(const std::string& Valor) {
  if (!Contains(gConnString, "ORACLE")) return Valor;
  if (Util().CuentaPalabras(Valor) <= 1) return text::EqualsNoCase(Valor, "LEN") ? "LENGTH" : Valor;

  std::string S = Valor;
  if (const int64_t top = FindTop(Valor); top > 0) S = RowLimit(Valor, top);
  for (const char* len : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("}) S = Replace(S, len, " LENGTH(");
  S = Replace(Replace(S, "[", "\""), "]", "\"");
  S = DateLiterals(S);
  S = Replace(S, "Charindex", "InStr");
  S = Replace(S, "CONVERT(NVARCHAR,", "TO_CHAR(");
  S = Replace(S, "CONVERT(INT,", "TO_NUMBER(");
  S = NullAfterWhere(S, "= ''");
  S = NullAfterWhere(S, "=''");
  S = DateStyle103(S);
  S = Replace(S, "SUBSTRING(", "SUBSTR(");
  S = Replace(S, "ISNULL(", "NVL(");
  return S;
}

}  // namespace vz
