// Statement execution of DB_Dll: EjecutaConsultaSQL and the Oracle script runner.
//
// On SQL Server the text goes to the connection in one piece. On a connection whose
// string names Oracle, the runner turns a script written for SQL Server into single
// statements: it drops the NOCOUNT settings and the GO separators, joins the lines, maps
// the transaction statements onto the connection's BeginTrans, CommitTrans and
// RollbackTrans, and runs every other statement through ORACLE_Dicc. A statement starts
// at a keyword (INSERT, DELETE, UPDATE, CREATE, DROP, ALTER, SET TRANSACTION, COMMIT,
// ROLLBACK, IF NOT EXIST, IF EXIST, GRANT) and runs to the next one. Single-quoted
// literals are values: nothing inside them is rewritten and no keyword in them counts,
// and neither does a keyword glued to the word in front of it (LOG_DELETE). Comments
// ("--" to the line end, "/* ... */") are not literals, whatever quotes they hold; the
// runner removes them before it joins the lines, so that a "--" comment cannot swallow
// the lines after it and no keyword in a comment starts a statement. A script whose
// quotes do not pair has no literals the runner can trust: it is prepared and split as
// plain text, comments included, after a warning under "Aviso al operador!!!".
//
// The caller's text is the runner's script: it holds the prepared text, and loses each
// statement once that statement has run, so after a failure it holds what was still to
// run, the failing statement first.
//
// Failures end the call; what already ran stays. A transaction that the call opened and
// left open (the runner's BeginTrans, or a BEGIN in the text where the engine can tell)
// is rolled back first, so later work on the connection is not swallowed by it; a
// transaction open before the call belongs to the caller and is left alone. Then the
// failure is shown under "Aviso al operador!!!" (critical icon, OK), unless its number is
// one of the four that pass in silence (unspecified, integrity, missing table, command
// text) or the text still to run mentions TRANS. Nothing is retried or logged.
//
// After a success, the provider warnings that the statements leave behind are cleared:
// 8152 (truncation) from the shared source's connection when it holds one or two errors,
// 265929 from an Oracle script's own connection when it is the only one.
#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <utility>

#include "data/db_dll.h"
#include "data/shared_source.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"

namespace vz {
namespace {

constexpr const char* kTitle = "Aviso al operador!!!";
constexpr int32_t kTruncationWarning = 8152;
constexpr int32_t kOracleWarning = 265929;
constexpr std::array<int32_t, 4> kSilent = {err::kUnspecified, err::kIntegrity, err::kTableMissing, err::kSyntax};

constexpr std::array<const char*, 12> kKeywords = {"INSERT ",  "DELETE ",       "UPDATE ",  "CREATE ",
                                                   "DROP ",    "ALTER ",        "SET TRANSACTION", "COMMIT",
                                                   "ROLLBACK", "IF NOT EXIST", "IF EXIST", "GRANT "};

struct Replacement {
  const char* find;
  const char* replacement;
};

constexpr std::array<Replacement, 13> kPreparation = {{
    {"SET NOCOUNT ON", ""},
    {"SET NOCOUNT OFF", ""},
    {" GO ", " "},
    {"\r\nGO ", " "},
    {"\r\nGO\r\n", " "},
    {"\r\n", " "},
    {"\r", " "},
    {"BEGIN TRANSACTION", "SET TRANSACTION"},
    {"BEGIN TRANS", "SET TRANSACTION"},
    {"COMMIT TRANSACTION", "COMMIT"},
    {"COMMIT TRANS", "COMMIT"},
    {"ROLLBACK TRANSACTION", "ROLLBACK"},
    {"ROLLBACK TRANS", "ROLLBACK"},
}};

// Letters (UTF-8 lead and continuation bytes included), digits and "_".
bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

bool MatchAt(const std::string& s, std::size_t i, const char* word) {
  for (std::size_t k = 0; word[k] != '\0'; ++k) {
    if (i + k >= s.size()) return false;
    if (std::toupper(static_cast<unsigned char>(s[i + k])) != word[k]) return false;
  }
  return true;
}

constexpr const char* kUnpairedQuotes =
    "Las comillas del script no forman pares: se ejecuta sin distinguir los textos entre comillas "
    "ni los comentarios.";

// The script without its comments, when its quotes pair outside them: a "--" comment
// goes up to its line end (which stays), a "/* */" comment becomes one blank (an
// unclosed one runs to the end). Quotes inside comments do not count, and comment marks
// inside literals are text. False, with `script` untouched, when a literal is left open.
bool WithoutComments(std::string& script) {
  std::string out;
  out.reserve(script.size());
  bool inLiteral = false;
  for (std::size_t i = 0; i < script.size();) {
    const char c = script[i];
    if (inLiteral) {
      inLiteral = c != '\'';
      out += c;
      ++i;
    } else if (c == '\'') {
      inLiteral = true;
      out += c;
      ++i;
    } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      i = script.find_first_of("\r\n", i);
      if (i == std::string::npos) i = script.size();
    } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
      const std::size_t close = script.find("*/", i + 2);
      i = close == std::string::npos ? script.size() : close + 2;
      out += ' ';
    } else {
      out += c;
      ++i;
    }
  }
  if (inLiteral) return false;
  script = std::move(out);
  return true;
}

// `edit` applied to each stretch of `s` outside single-quoted literals. The patterns
// edited hold no quote, so no match can reach into a literal.
std::string OutsideLiterals(const std::string& s, const std::function<std::string(const std::string&)>& edit) {
  std::string out;
  std::size_t i = 0;
  while (i <= s.size()) {
    const std::size_t quote = s.find('\'', i);
    out += edit(s.substr(i, quote == std::string::npos ? std::string::npos : quote - i));
    if (quote == std::string::npos) break;
    std::size_t end = s.find('\'', quote + 1);
    end = end == std::string::npos ? s.size() : end + 1;
    out.append(s, quote, end - quote);
    i = end;
  }
  return out;
}

// The earliest keyword at or after `from`, outside literals (unless `plain`) and not
// glued to the word in front of it; npos when there is none.
std::size_t FindKeyword(const std::string& s, std::size_t from, bool plain) {
  bool inLiteral = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'' && !plain) {
      inLiteral = !inLiteral;
      continue;
    }
    if (inLiteral || i < from || (i > 0 && IsWordByte(s[i - 1]))) continue;
    for (const char* keyword : kKeywords)
      if (MatchAt(s, i, keyword)) return i;
  }
  return std::string::npos;
}

bool TransactionOpen(ado::Connection& connection) {
  return connection.State() != ado::state::kClosed && connection.GetEngine().InTransaction();
}

// Rolls back what the failed call left open, keeping the failure in the Errors collection.
void RollBackLeftOpen(ado::Connection& connection) {
  if (!TransactionOpen(connection)) return;
  const ado::Errors failure = connection.GetErrors();
  try {
    connection.RollbackTrans();
  } catch (const Error&) {
  }
  connection.GetErrors() = failure;
}

}  // namespace

bool DB_Dll::EjecutaConsultaSQL(std::string& SentenciaSQL) {
  int32_t recordsAffected = 0;
  return EjecutaConsultaSQL(SentenciaSQL, recordsAffected);
}

bool DB_Dll::EjecutaConsultaSQL(std::string& SentenciaSQL, int32_t& RecordsAffected) {
  const bool openBefore = TransactionOpen(gCnn);
  try {
    if (text::Contains(SentenciaSQL, "DROP") && text::Contains(SentenciaSQL, "CREATE")) {
      if (text::Contains(SentenciaSQL, "@ADMIN_")) {
        SentenciaSQL = text::Replace(SentenciaSQL, "@Admin_", "");
      } else if (!text::Contains(SentenciaSQL, "DELETE")) {
        SentenciaSQL = SS_TSinonimos(SentenciaSQL);
      }
    } else {
      SentenciaSQL = text::Replace(SentenciaSQL, "@Admin_", "");
    }

    if (text::Contains(gCnn.ConnectionString(), "ORACLE")) {
      EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
    } else {
      int64_t affected = 0;
      gCnn.Execute(SentenciaSQL, &affected, -1);
      RecordsAffected = static_cast<int32_t>(affected);
    }

    ado::Errors& warnings = SharedSource().gCnn.GetErrors();
    if (warnings.Count() > 0 && warnings.Count() <= 2 && warnings.Item(0).NativeError == kTruncationWarning)
      warnings.Clear();
    return true;
  } catch (const Error& e) {
    if (!openBefore) RollBackLeftOpen(gCnn);
    const bool silent = std::find(kSilent.begin(), kSilent.end(), e.Number()) != kSilent.end() ||
                        text::Contains(SentenciaSQL, "TRANS");
    if (!silent) MsgBox(e.Description(), style::kOkOnly + style::kCritical, kTitle);
    return false;
  }
}

std::string DB_Dll::FiltraSentencia(std::string& statement) {
  if (text::Contains(statement, "SET NOCOUNT") || text::Contains(statement, "IF NOT EXIST")) statement.clear();
  return statement;
}

std::string DB_Dll::EjecutaScriptOracle(std::string& script, int32_t& affected) {
  const bool plain = !WithoutComments(script);
  if (plain) MsgBox(kUnpairedQuotes, style::kOkOnly + style::kExclamation, kTitle);
  for (const Replacement& r : kPreparation) {
    const auto edit = [&r](const std::string& part) { return text::Replace(part, r.find, r.replacement); };
    script = plain ? edit(script) : OutsideLiterals(script, edit);
  }

  for (;;) {
    const std::size_t start = FindKeyword(script, 0, plain);
    if (start == std::string::npos) break;
    const std::size_t next = FindKeyword(script, start + 1, plain);
    const std::size_t end = next == std::string::npos ? script.size() : next;
    std::string statement = text::Trim(script.substr(start, end - start));
    if (!statement.empty()) {
      if (text::EqualsNoCase(statement, "SET TRANSACTION")) {
        gCnn.BeginTrans();
      } else if (text::EqualsNoCase(statement, "COMMIT")) {
        gCnn.CommitTrans();
      } else if (text::EqualsNoCase(statement, "ROLLBACK")) {
        gCnn.RollbackTrans();
      } else {
        std::string translated = ORACLE_Dicc(statement);
        statement = FiltraSentencia(translated);
        if (!text::Trim(statement).empty()) {
          int64_t n = 0;
          gCnn.Execute(statement, &n, -1);
          affected += static_cast<int32_t>(n);
        }
      }
    }
    script = script.substr(end);
  }

  ado::Errors& warnings = gCnn.GetErrors();
  if (warnings.Count() > 0 && warnings.Item(0).Number == kOracleWarning && warnings.Count() == 1) warnings.Clear();
  return std::string();
}

}  // namespace vz
