#include "platform/ado/literals.h"

#include <cctype>
#include <cstring>

#include "platform/basic/text.h"

namespace vz::ado {
namespace {

// True when a literal after `shape` (the statement so far) stands where a value goes, so
// that a parameter can take its place: after an operator or punctuation, or after a
// keyword that takes a value. After a name, a number, ")" or AS it is a column alias
// ("select nombre 'alias'"), after COLLATE a collation name: those stay literals.
bool ValuePosition(const std::string& shape) {
  std::size_t end = shape.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(shape[end - 1]))) --end;
  if (end == 0) return false;
  const char last = shape[end - 1];
  const bool wordChar = std::isalnum(static_cast<unsigned char>(last)) || last == '_' ||
                        static_cast<unsigned char>(last) >= 0x80;
  if (!wordChar) return last != ')' && last != '"' && last != ']' && last != '`' && last != '?';
  std::size_t begin = end;
  while (begin > 0) {
    const char c = shape[begin - 1];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80)) break;
    --begin;
  }
  static const char* const kValueWords[] = {"SELECT", "WHERE", "AND",    "OR",    "NOT",    "LIKE",   "IN",
                                             "IS",     "THEN",  "ELSE",   "WHEN",  "CASE",   "BETWEEN", "ESCAPE",
                                             "ON",     "SET",   "VALUES", "DISTINCT", "ALL", "BY",     "HAVING",
                                             "GLOB",   "MATCH", "REGEXP", "RETURN", "DEFAULT", nullptr};
  const std::string_view word(shape.data() + begin, end - begin);
  for (const char* const* w = kValueWords; *w; ++w)
    if (text::EqualsNoCase(word, *w)) return true;
  return false;
}

}  // namespace

bool StartsWithKeyword(std::string_view sql, const char* const* words) {
  std::size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  for (const char* const* w = words; *w; ++w) {
    const std::size_t n = std::strlen(*w);
    if (sql.size() - i >= n && text::EqualsNoCase(sql.substr(i, n), *w) &&
        (sql.size() - i == n || !std::isalnum(static_cast<unsigned char>(sql[i + n]))))
      return true;
  }
  return false;
}

// Lifts the single-quoted literals that stand for values into "?" parameters, so that
// statements differing only in those values share one prepared statement. Only for data
// statements; false (keep the text as it is) when the text has comments, parameters of
// its own, an unclosed literal, or so many literals that sharing is unlikely.
bool LiftLiterals(const std::string& sql, std::string& shape, std::vector<Variant>& params) {
  static const char* const kWords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", nullptr};
  constexpr std::size_t kMaxParams = 100;
  if (!StartsWithKeyword(sql, kWords)) return false;
  shape.clear();
  shape.reserve(sql.size());
  params.clear();
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      std::size_t j = sql.find(close, i + 1);
      j = j == std::string::npos ? sql.size() : j + 1;
      shape.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '\'') {
      std::string value;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < sql.size()) {
        if (sql[j] == '\'') {
          if (j + 1 < sql.size() && sql[j + 1] == '\'') {
            value += '\'';
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        value += sql[j++];
      }
      if (!closed) return false;  // let the engine report the broken text
      if (ValuePosition(shape) && params.size() < kMaxParams) {
        shape += '?';
        params.emplace_back(std::move(value));
      } else {
        shape.append(sql, i, j - i);
      }
      i = j;
      continue;
    }
    if (c == '?') return false;  // the caller's own parameters: keep the text as it is
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') return false;  // comments: no lifting
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') return false;
    shape += c;
    ++i;
  }
  return !params.empty();
}

}  // namespace vz::ado
