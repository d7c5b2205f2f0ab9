#include "platform/ado/dialect.h"

#include <cctype>
#include <fmt/format.h>

#include "platform/basic/text.h"

namespace vz::ado {
namespace {

bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool MatchWordAt(const std::string& s, std::size_t i, const char* word) {
  std::size_t n = std::char_traits<char>::length(word);
  if (i + n > s.size()) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  }
  if (i > 0 && IsWordChar(s[i - 1])) return false;
  return true;
}

// Matches a function name followed by optional blanks and "(". Returns the index of "(".
std::size_t MatchFunctionAt(const std::string& s, std::size_t i, const char* name) {
  if (!MatchWordAt(s, i, name)) return std::string::npos;
  std::size_t j = i + std::char_traits<char>::length(name);
  while (j < s.size() && s[j] == ' ') ++j;
  if (j < s.size() && s[j] == '(') return j;
  return std::string::npos;
}

std::size_t SkipQuoted(const std::string& s, std::size_t i, char close) {
  // s[i] is the opening character; returns the index after the closing one.
  std::size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == close) {
      if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return s.size();
}

}  // namespace

std::string IsoDateText(Date d) {
  int y, mo, da, h, mi, se;
  d.ToParts(y, mo, da, h, mi, se);
  if (h == 0 && mi == 0 && se == 0) return fmt::format("{:04}-{:02}-{:02}", y, mo, da);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, mo, da, h, mi, se);
}

std::string RewriteSql(const std::string& sql, Dialect dialect) {
  if (dialect != Dialect::SQLite && dialect != Dialect::PostgreSQL) return sql;
  const bool pg = dialect == Dialect::PostgreSQL;
  std::string out;
  out.reserve(sql.size() + 16);
  std::string limit;  // " LIMIT n" to append
  bool topDone = false;
  std::size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      std::size_t j = SkipQuoted(sql, i, c);
      out.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '[') {
      std::size_t j = SkipQuoted(sql, i, ']');
      if (pg) {
        std::string name = sql.substr(i + 1, (j > i + 1 ? j - i - 2 : 0));
        out += '"' + text::ReplaceExact(text::ReplaceExact(name, "]]", "]"), "\"", "\"\"") + '"';
      } else {
        out.append(sql, i, j - i);
      }
      i = j;
      continue;
    }
    if (c == '#') {
      std::size_t j = sql.find('#', i + 1);
      if (j != std::string::npos && j - i <= 24) {
        Date d;
        if (ParseDate(sql.substr(i + 1, j - i - 1), d)) {
          out += "'" + IsoDateText(d) + "'";
          i = j + 1;
          continue;
        }
      }
    }
    if (!topDone && MatchWordAt(sql, i, "SELECT")) {
      std::size_t j = i + 6;
      std::size_t afterSelect = j;
      while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
      if (MatchWordAt(sql, j, "DISTINCT")) {
        j += 8;
        while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
      }
      if (j > afterSelect && MatchWordAt(sql, j, "TOP")) {
        std::size_t k = j + 3;
        std::size_t ws = k;
        while (k < sql.size() && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
        std::size_t digits = k;
        while (k < sql.size() && std::isdigit(static_cast<unsigned char>(sql[k]))) ++k;
        if (k > digits && k > ws && (k == sql.size() || !IsWordChar(sql[k]))) {
          out.append(sql, i, j - i);  // "SELECT [DISTINCT] "
          limit = " LIMIT " + sql.substr(digits, k - digits);
          while (k < sql.size() && sql[k] == ' ') ++k;
          i = k;
          topDone = true;
          continue;
        }
      }
    }
    if (std::size_t p = MatchFunctionAt(sql, i, "LEN"); p != std::string::npos) {
      out += "LENGTH(";
      i = p + 1;
      continue;
    }
    if (std::size_t p = MatchFunctionAt(sql, i, "ISNULL"); p != std::string::npos) {
      out += pg ? "COALESCE(" : "IFNULL(";
      i = p + 1;
      continue;
    }
    if (MatchWordAt(sql, i, "DBO.")) {
      i += 4;
      continue;
    }
    out += c;
    ++i;
  }
  if (!limit.empty()) {
    std::size_t end = out.size();
    while (end > 0 && (std::isspace(static_cast<unsigned char>(out[end - 1])) || out[end - 1] == ';')) --end;
    std::string trailer = out.substr(end);
    out.resize(end);
    out += limit + trailer;
  }
  return out;
}

}  // namespace vz::ado
