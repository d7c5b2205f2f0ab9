/*
 * Scans SQL text by hand to split it into statements and to classify single statements.
 * SplitStatements copies quoted names, strings, comments and dollar-quoted texts whole into the
 * current piece, so only a bare ';' ends a statement. Words walks the same kinds of quoting but
 * drops them, giving upper-cased bare words that IsQuery and IsSessionSetting test. BeyondUcs2
 * looks at raw UTF-8 bytes only.
 */
#include "platform/ado/odbc_statement_split.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdint>

#include "platform/basic/text.h"

namespace vz::ado::odbc {

std::vector<std::string> SplitStatements(const std::string& sql, Dialect dialect) {
  std::vector<std::string> pieces;
  std::string cur;
  std::size_t i = 0;
  // Keeps the piece only if it has non-blank text, with blanks cut from both ends; either way the
  // buffer starts over.
  auto flush = [&]() {
    if (!text::Trim(cur).empty()) {
      std::string t = cur;
      while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
      std::size_t b = 0;
      while (b < t.size() && std::isspace(static_cast<unsigned char>(t[b]))) ++b;
      pieces.push_back(t.substr(b));
    }
    cur.clear();
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char close = c == '[' ? ']' : c;
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == close) {
          // A doubled closing quote ('', "" or ``) is an escaped quote, so 'it''s; x' stays one
          // piece; ']' gets no such treatment and the first one ends the bracket.
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      // An unclosed quote runs to the end of the text, taking any later ';' with it.
      cur.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '$' && dialect == Dialect::PostgreSQL) {
      // A dollar-quoted text ($$...$$, $tag$...$tag$) holds ";" freely.
      std::size_t t = i + 1;
      while (t < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[t])) || sql[t] == '_')) ++t;
      // Only '$' followed by letters, digits or '_' and another '$' opens a tag, so '$1'
      // placeholders fall through as plain text. For $fn$ ... $fn$ the search for the closing tag
      // starts after the opening one; with none, the rest of the text is kept.
      if (t < sql.size() && sql[t] == '$') {
        const std::string tag = sql.substr(i, t - i + 1);
        std::size_t j = sql.find(tag, t + 1);
        j = j == std::string::npos ? sql.size() : j + tag.size();
        cur.append(sql, i, j - i);
        i = j;
        continue;
      }
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      // The comment runs up to but not including the newline, which the next pass copies as a
      // plain character.
      std::size_t j = sql.find('\n', i);
      j = j == std::string::npos ? sql.size() : j;
      cur.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      std::size_t j = sql.find("*/", i + 2);
      j = j == std::string::npos ? sql.size() : j + 2;
      cur.append(sql, i, j - i);
      i = j;
      continue;
    }
    if (c == ';') {
      // SQLite trigger bodies hold ";" inside BEGIN ... END: the statement goes on until
      // SQLite itself calls it complete.
      if (dialect == Dialect::SQLite && !sqlite3_complete((cur + ";").c_str())) {
        cur += c;
        ++i;
        continue;
      }
      flush();
      ++i;
      continue;
    }
    cur += c;
    ++i;
  }
  // Text after the last ';' makes a final piece, so a trailing ';' is not needed.
  flush();
  return pieces;
}

namespace {

// The words of `sql` outside quotes and comments, upper-cased, up to `limit` of them.
std::vector<std::string> Words(const std::string& sql, std::size_t limit) {
  std::vector<std::string> out;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) out.push_back(text::UCase(word));
    word.clear();
  };
  // Stops once `limit` words are collected; IsSessionSetting passes 1, so only the first word is
  // scanned.
  for (std::size_t i = 0; i < sql.size() && out.size() < limit; ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      flush();
      const char close = c == '[' ? ']' : c;
      // A doubled quote reads here as a close and a fresh open, which still skips the whole
      // string.
      for (++i; i < sql.size() && sql[i] != close; ++i) {
      }
      continue;
    }
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      flush();
      while (i < sql.size() && sql[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      flush();
      const std::size_t end = sql.find("*/", i + 2);
      // end + 1 points at the closing '/', and the loop's ++i moves past it.
      i = end == std::string::npos ? sql.size() : end + 1;
      continue;
    }
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else {
      flush();
    }
  }
  flush();
  return out;
}

}  // namespace

bool IsQuery(const std::string& sql) {
  // The whole statement is scanned, since a write word can come late, as in 'WITH x AS (...)
  // INSERT ...'.
  const std::vector<std::string> words = Words(sql, SIZE_MAX);
  if (words.empty() || (words.front() != "SELECT" && words.front() != "WITH")) return false;
  for (const std::string& w : words)
    if (w == "INTO" || w == "INSERT" || w == "UPDATE" || w == "DELETE" || w == "MERGE") return false;
  return true;
}

bool IsSessionSetting(const std::string& sql) {
  const std::vector<std::string> words = Words(sql, 1);
  return !words.empty() && words.front() == "SET";
}

bool BeyondUcs2(const std::string& s) {
  // Only lead bytes are examined; three-byte sequences (lead 0xE0 to 0xEF) stay within U+FFFF.
  for (unsigned char c : s)
    if (c >= 0xF0) return true;  // the lead byte of a 4-byte UTF-8 sequence
  return false;
}

}  // namespace vz::ado::odbc
