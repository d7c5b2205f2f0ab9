/*
 * Rewrites SQL Server text for the SQLite and PostgreSQL engines in one left-to-right pass,
 * copying string literals and comments untouched. It drops dbo owner prefixes, turns [name] into
 * "name" for PostgreSQL, #date# into a quoted ISO date, LEN into LENGTH, and ISNULL into COALESCE
 * or IFNULL. SELECT TOP n is removed and " LIMIT n" is inserted after the last code character of
 * the same query, tracked per parenthesis depth. MayNeedRewrite first scans cheaply for trigger
 * characters and returns the input unchanged when none is found.
 */
#include "platform/ado/dialect.h"

#include <cctype>
#include <fmt/format.h>

#include <vector>

#include "platform/basic/text.h"

namespace vz::ado {
namespace {

// Bytes of 0x80 and above count as word characters, so multi-byte UTF-8 identifiers are never
// split at a keyword.
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// word must be given in upper case; only the character before the match is checked, so callers
// test what follows ("TOPS" matches "TOP" here).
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
  // "LEN (x)" matches with the index of "(", but "LENGTH(x)" does not, because "G" follows; only
  // spaces, not tabs, may separate the name from "(".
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
      // A doubled quote character is an escape, as in 'it''s'; "]]" is not treated as one, so a
      // bracket name ends at its first "]". An unclosed quote runs to the end of the text.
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
  // A value at midnight gives only the date part, so a date-only literal stays date-only.
  if (h == 0 && mi == 0 && se == 0) return fmt::format("{:04}-{:02}-{:02}", y, mo, da);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, mo, da, h, mi, se);
}

namespace {

// "TOP n" or "TOP (n)" at `i` followed by a blank or the end; on a match `n` gets the
// digits and `after` the index after the clause and the blanks that follow it.
bool MatchTop(const std::string& s, std::size_t i, std::string& n, std::size_t& after) {
  if (!MatchWordAt(s, i, "TOP")) return false;
  std::size_t k = i + 3;
  const std::size_t ws = k;
  while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
  const bool paren = k < s.size() && s[k] == '(';
  // "TOP10" is rejected: without "(" a blank must follow TOP.
  if (!paren && k == ws) return false;
  if (paren) {
    ++k;
    while (k < s.size() && s[k] == ' ') ++k;
  }
  const std::size_t digits = k;
  while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
  // A non-numeric count such as TOP @n or TOP (SELECT ...) is not rewritten.
  if (k == digits) return false;
  n = s.substr(digits, k - digits);
  if (paren) {
    while (k < s.size() && s[k] == ' ') ++k;
    if (k >= s.size() || s[k] != ')') return false;
    ++k;
  } else if (k < s.size() && IsWordChar(s[k])) {
    return false;
  }
  while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k]))) ++k;
  after = k;
  return true;
}

}  // namespace

// True when the text holds anything the rewrite acts on; most per-row statements hold
// none, and the run sends thousands of them.
static bool MayNeedRewrite(const std::string& sql) {
  // A match anywhere counts, even inside a literal or a longer word ("stop", "plenty"); a false
  // positive only costs the full rewrite pass, which then changes nothing.
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i])));
    switch (c) {
      case '#':
      case '[':
        return true;
      case 't':  // top
        if (i + 2 < sql.size() && std::tolower(static_cast<unsigned char>(sql[i + 1])) == 'o' &&
            std::tolower(static_cast<unsigned char>(sql[i + 2])) == 'p')
          return true;
        break;
      case 'l':  // len
        if (i + 2 < sql.size() && std::tolower(static_cast<unsigned char>(sql[i + 1])) == 'e' &&
            std::tolower(static_cast<unsigned char>(sql[i + 2])) == 'n')
          return true;
        break;
      case 'i':  // isnull
        if (i + 5 < sql.size() && std::tolower(static_cast<unsigned char>(sql[i + 1])) == 's' &&
            std::tolower(static_cast<unsigned char>(sql[i + 2])) == 'n')
          return true;
        break;
      case 'd':  // dbo
        if (i + 2 < sql.size() && std::tolower(static_cast<unsigned char>(sql[i + 1])) == 'b' &&
            std::tolower(static_cast<unsigned char>(sql[i + 2])) == 'o')
          return true;
        break;
      default:
        break;
    }
  }
  return false;
}

std::string RewriteSql(const std::string& sql, Dialect dialect) {
  if (dialect != Dialect::SQLite && dialect != Dialect::PostgreSQL) return sql;
  if (!MayNeedRewrite(sql)) return sql;
  const bool pg = dialect == Dialect::PostgreSQL;
  std::string out;
  out.reserve(sql.size() + 16);
  // " LIMIT n" waiting for the end of the query at each parenthesis depth; it goes right
  // after the query's last code character (before blanks, comments, ";" or ")").
  std::vector<std::string> limits(1);
  std::size_t depth = 0;
  std::size_t codeEnd = 0;
  // Inserts at codeEnd rather than appending, so "SELECT TOP 5 a FROM t -- x" becomes "SELECT a
  // FROM t LIMIT 5 -- x", with the LIMIT placed before the comment.
  auto flushLimit = [&] {
    if (depth < limits.size() && !limits[depth].empty()) {
      out.insert(codeEnd, limits[depth]);
      codeEnd += limits[depth].size();
      limits[depth].clear();
    }
  };
  auto code = [&](const std::string& text) {
    out += text;
    codeEnd = out.size();
  };
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      std::size_t j = SkipQuoted(sql, i, c);
      code(sql.substr(i, j - i));
      i = j;
      continue;
    }
    // Comments and blanks are appended without moving codeEnd, which keeps a pending LIMIT ahead
    // of them.
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      std::size_t j = sql.find('\n', i);
      j = j == std::string::npos ? sql.size() : j;
      out.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = j == std::string::npos ? sql.size() : j + 2;
      out.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      out += c;
      ++i;
      continue;
    }
    if (c == '(') {
      out += '(';
      codeEnd = out.size();
      ++depth;
      if (limits.size() <= depth) limits.resize(depth + 1);
      ++i;
      continue;
    }
    if (c == ')') {
      // A subquery's LIMIT goes inside its parentheses: "(SELECT TOP 1 x FROM t)" becomes "(SELECT
      // x FROM t LIMIT 1)".
      flushLimit();
      if (depth > 0) --depth;
      out += ')';
      codeEnd = out.size();
      ++i;
      continue;
    }
    // Each statement of a batch gets its own LIMIT before its ";"; a ";" inside parentheses is
    // copied as ordinary code.
    if (c == ';' && depth == 0) {
      flushLimit();
      out += ';';
      ++i;
      continue;
    }
    if (c == '[') {
      std::size_t j = SkipQuoted(sql, i, ']');
      // "[dbo]." is dropped together with its dot; a bracketed dbo without a dot stays a name.
      if (j - i == 5 && text::EqualsNoCase(sql.substr(i, 5), "[dbo]") && j < sql.size() && sql[j] == '.') {
        i = j + 1;  // the owner prefix
        continue;
      }
      if (pg) {
        // Inner double quotes are doubled for PostgreSQL: [a"b] becomes "a""b".
        std::string name = sql.substr(i + 1, (j > i + 1 ? j - i - 2 : 0));
        code('"' + text::ReplaceExact(name, "\"", "\"\"") + '"');
      } else {
        code(sql.substr(i, j - i));
      }
      i = j;
      continue;
    }
    if (c == '#') {
      std::size_t j = sql.find('#', i + 1);
      // Only a closing "#" within 24 characters is tried; when ParseDate fails, the "#" falls
      // through and is copied as an ordinary character.
      if (j != std::string::npos && j - i <= 24) {
        Date d;
        if (ParseDate(sql.substr(i + 1, j - i - 1), d)) {
          code("'" + IsoDateText(d) + "'");
          i = j + 1;
          continue;
        }
      }
    }
    if (MatchWordAt(sql, i, "SELECT") && (i + 6 >= sql.size() || !IsWordChar(sql[i + 6]))) {
      std::size_t j = i + 6;
      while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
      if (MatchWordAt(sql, j, "DISTINCT") && j + 8 < sql.size() && !IsWordChar(sql[j + 8])) {
        j += 8;
        while (j < sql.size() && std::isspace(static_cast<unsigned char>(sql[j]))) ++j;
      }
      std::string n;
      std::size_t after = 0;
      // "j > i + 6" requires blanks after SELECT (or DISTINCT); a non-empty slot means a LIMIT is
      // already pending at this depth, so a second TOP there is left as written.
      if (j > i + 6 && limits[depth].empty() && MatchTop(sql, j, n, after)) {
        code(sql.substr(i, j - i));  // "SELECT [DISTINCT] " with its blanks
        limits[depth] = " LIMIT " + n;
        i = after;
        continue;
      }
    }
    if (std::size_t p = MatchFunctionAt(sql, i, "LEN"); p != std::string::npos) {
      code("LENGTH(");
      // The "(" is consumed here, so depth is raised to match the ")" that will close the call.
      ++depth;
      if (limits.size() <= depth) limits.resize(depth + 1);
      i = p + 1;
      continue;
    }
    if (std::size_t p = MatchFunctionAt(sql, i, "ISNULL"); p != std::string::npos) {
      code(pg ? "COALESCE(" : "IFNULL(");
      ++depth;
      if (limits.size() <= depth) limits.resize(depth + 1);
      i = p + 1;
      continue;
    }
    // MatchWordAt rejects a preceding word character, so "xdbo.t" keeps its prefix.
    if (MatchWordAt(sql, i, "DBO.")) {
      i += 4;
      continue;
    }
    out += c;
    codeEnd = out.size();
    ++i;
  }
  // Only the outer query's pending LIMIT is placed at the end of the text.
  depth = 0;
  flushLimit();
  return out;
}

}  // namespace vz::ado
