/*
 * Turns driver diagnostics into engine errors. ReadDiag collects a handle's records, DescribeDiag
 * joins their messages, Scrub blanks the password in any text, and OdbcErrorNumber maps a
 * SQLSTATE, native code and message to an ADO error number. The mapping tries SQLite result codes
 * first, then SQL Server or Oracle native codes, then the SQLSTATE, so a dialect's native code
 * wins over a generic state.
 */
#include "platform/ado/odbc_diagnostics.h"

#include "platform/ado/odbc_api.h"
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/ado/odbc_engine.h"
#include "platform/ado/odbc_text.h"
#include "platform/basic/text.h"

namespace vz::ado {
namespace odbc {

Error MakePlainError(int32_t number, const std::string& state, const std::string& description) {
  ErrorInfo info;
  info.number = number;
  info.description = description;
  info.source = kSource;
  info.sqlState = state;
  return Error(std::move(info));
}

std::vector<DiagRecord> ReadDiag(SQLSMALLINT type, SQLHANDLE h) {
  std::vector<DiagRecord> out;
  // Record numbers start at 1. The loop stops at the first call that fails or returns SQL_NO_DATA,
  // so at most 20 records are kept.
  for (SQLSMALLINT i = 1; i <= 20; ++i) {
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLWCHAR msg[2048];
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLGetDiagRecW(type, h, i, state, &native, msg, static_cast<SQLSMALLINT>(std::size(msg)), &len);
    if (!SQL_SUCCEEDED(rc)) break;
    DiagRecord r;
    r.state = Narrow(state, 5);
    r.native = native;
    // len is the full message length, which can exceed the buffer when the message was cut and may
    // be negative. It is clamped to the characters the buffer holds before its terminator.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(len, 0)), std::size(msg) - 1);
    r.message = Narrow(msg, n);
    while (!r.message.empty() && std::isspace(static_cast<unsigned char>(r.message.back()))) r.message.pop_back();
    out.push_back(std::move(r));
  }
  return out;
}

namespace {

// Bytes from 0x80 up count as word bytes, so a UTF-8 letter next to the secret keeps it from
// standing alone.
bool WordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80; }

// Replaces the occurrences of `secret` that are not part of a longer word.
std::string ReplaceStandalone(const std::string& s, const std::string& secret) {
  std::string out;
  std::size_t from = 0;
  // The search moves on by one byte, so each overlapping match is tested, and a match starting
  // before `from` overlaps a replaced one and is skipped. Example: secret "ab" in "ab cab" gives
  // "**** cab", since the second match follows the letter c.
  for (std::size_t at = s.find(secret); at != std::string::npos; at = s.find(secret, at + 1)) {
    const std::size_t end = at + secret.size();
    // When the secret itself starts or ends with a non-word byte, that side needs no boundary.
    const bool alone = (at == 0 || !WordByte(s[at - 1]) || !WordByte(secret.front())) &&
                       (end == s.size() || !WordByte(s[end]) || !WordByte(secret.back()));
    if (!alone || at < from) continue;
    out.append(s, from, at - from);
    out += "****";
    from = end;
  }
  out.append(s, from, std::string::npos);
  return out;
}

}  // namespace

std::string Scrub(std::string textIn, const std::string& secret) {
  if (!secret.empty()) {
    // The brace-quoted form, with its "}" doubled as in a connection string, is replaced first, so
    // the whole quoted value, braces included, becomes one "****".
    const std::string braced = "{" + text::ReplaceExact(secret, "}", "}}") + "}";
    textIn = text::ReplaceExact(textIn, braced, "****");
    // A short password is also a piece of ordinary words: it goes where it stands alone.
    textIn = secret.size() >= 3 ? text::ReplaceExact(textIn, secret, "****") : ReplaceStandalone(textIn, secret);
  }
  // Each key's value is blanked whatever the secret, and the key is matched without regard to
  // case. Example: "uid=a;pwd=x;y" becomes "uid=a;pwd=****;y".
  for (const char* key : {"PWD=", "PASSWORD="}) {
    std::size_t from = 0;
    for (;;) {
      // The upper-case copy is rebuilt on each round because every replace changes the text's
      // length.
      const std::string upper = text::UCase(textIn);
      const std::size_t at = upper.find(key, from);
      if (at == std::string::npos) break;
      const std::size_t start = at + std::strlen(key);
      std::size_t end = start;
      // A braced value runs to the first single "}", skipping "}}" pairs. An unbraced value runs
      // to ";" or a line end.
      if (end < textIn.size() && textIn[end] == '{') {
        ++end;
        while (end < textIn.size()) {
          if (textIn[end] == '}') {
            if (end + 1 < textIn.size() && textIn[end + 1] == '}') {
              end += 2;
              continue;
            }
            ++end;
            break;
          }
          ++end;
        }
      } else {
        while (end < textIn.size() && textIn[end] != ';' && textIn[end] != '\n') ++end;
      }
      textIn.replace(start, end - start, "****");
      // Resuming after the inserted "****" keeps the loop from matching the same key again.
      from = start + 4;
    }
  }
  return textIn;
}

// The SQLite driver reports every statement failure as HY000 with the SQLite result code

int32_t SqliteNumber(int32_t code, const std::string& messageIn) {
  std::string message = messageIn;
  const std::size_t close = message.find(']');
  // A leading bracketed tag such as "[SQLite]" is cut, so the message tests below see SQLite's own
  // text.
  if (message.rfind("[", 0) == 0 && close != std::string::npos) message = message.substr(close + 1);
  // The low byte of an extended result code is its primary code, which is what the cases name.
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT: return err::kIntegrity;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return err::kTimeout;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return err::kPermission;
    case SQLITE_MISMATCH: return err::kConversion;
    case SQLITE_TOOBIG: return err::kTruncation;
    default: break;
  }
  // Without a telling code, the start of the message picks the number. Any other message gives
  // kUnspecified.
  if (message.rfind("no such table", 0) == 0 || message.rfind("no such view", 0) == 0) return err::kTableMissing;
  if (message.find("syntax error") != std::string::npos || message.rfind("near ", 0) == 0 ||
      message.rfind("no such column", 0) == 0 || message.rfind("incomplete input", 0) == 0 ||
      message.rfind("unrecognized token", 0) == 0 || message.rfind("no such function", 0) == 0 ||
      message.find("ambiguous column") != std::string::npos)
    return err::kSyntax;
  return err::kUnspecified;
}

bool IsSqliteMessage(const std::string& message) { return message.rfind("[SQLite]", 0) == 0; }

std::string DescribeDiag(const std::vector<DiagRecord>& recs, std::size_t first) {
  std::string out;
  // Warnings before the first error are left out; after it they often say why (FreeTDS:
  // "Unknown host machine name").
  for (std::size_t i = first; i < recs.size(); ++i) {
    // Empty messages are left out, as is any message already contained in the text.
    if (recs[i].message.empty()) continue;
    if (out.find(recs[i].message) != std::string::npos) continue;
    if (!out.empty()) out += "\n";
    out += recs[i].message;
  }
  return out;
}

}  // namespace odbc

using namespace odbc;

int32_t OdbcErrorNumber(const std::string& sqlState, int32_t nativeError, const std::string& message, Dialect dialect) {
  const std::string s = text::UCase(sqlState);
  auto is = [&](std::initializer_list<const char*> states) {
    for (const char* x : states)
      if (s == x) return true;
    return false;
  };
  auto cls = [&](const char* prefix) { return s.rfind(prefix, 0) == 0; };
  // An HY000 on the SQLite dialect, or one carrying a SQLite message on any connection, is decided
  // by SQLite's code and message alone.
  if (s == "HY000" && (dialect == Dialect::SQLite || IsSqliteMessage(message))) return SqliteNumber(nativeError, message);
  // Native codes are read only for the dialect they belong to. A code not in the list falls
  // through to the SQLSTATE tests.
  if (dialect == Dialect::SqlServer) {
    switch (nativeError) {
      case 208: return err::kTableMissing;
      case 229: case 230: case 262: case 297: case 300: case 916: case 3704: return err::kPermission;
      case 1205: case 1222: return err::kTimeout;
      case 2601: case 2627: case 547: case 515: return err::kIntegrity;
      case 8152: case 2628: return err::kTruncation;
      case 245: case 241: case 242: case 8114: return err::kConversion;
      default: break;
    }
  }
  if (dialect == Dialect::Oracle) {
    switch (nativeError) {
      case 942: return err::kTableMissing;
      case 1031: case 1017: return err::kPermission;
      case 1: case 1400: case 2291: case 2292: case 2290: return err::kIntegrity;
      case 12899: case 1438: return err::kTruncation;
      case 1722: case 1858: case 1861: return err::kConversion;
      case 1013: case 54: case 60: return err::kTimeout;
      default: break;
    }
  }
  // Order matters here: 42S02 and 42501 are tested before the catch-all 42 class, which would
  // otherwise count them as syntax errors.
  if (is({"42S02", "42P01", "S0002"})) return err::kTableMissing;
  if (cls("23")) return err::kIntegrity;
  if (is({"HYT00", "HYT01", "S1T00", "57014", "55P03", "40001", "40P01"})) return err::kTimeout;
  if (is({"42501", "25006"}) || cls("28")) return err::kPermission;
  if (is({"22018", "22005", "22P02", "22007", "22008", "07006", "22P03"})) return err::kConversion;
  if (is({"22001", "22003"})) return err::kTruncation;
  if (cls("42") || is({"37000", "S0022", "21S01", "21S02"})) return err::kSyntax;
  return err::kUnspecified;
}

}  // namespace vz::ado
