/*
 * Implements VelkUtil's number, text and path helpers, plus the operator error prompt and its log.
 * The conversions read the number through NumericPrefix and reject results out of range through
 * RaiseOverflow; the text helpers are thin wrappers over the text:: functions. TratarError shows
 * its message through MsgBox, then passes the routine, the summary and the answer's word to
 * LogErrorLine. LogErrorLine stamps the current time and appends the line to the file named by
 * ErrorLogPath, which builds that path through the one shared VelkUtil.
 */
#include "utility/velk_util.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/write_failures.h"

namespace vz {

namespace {

constexpr int kDefaultErrorStyle = style::kAbortRetryIgnore | style::kCritical;  // 18
const char* const kErrorTitle = "Aviso al operador";
const char* const kErrorLogName = "QMERR.LOG";

// Only these four ASCII characters separate words in CuentaPalabras; any other whitespace, such as
// a form feed, counts as part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while -2.5 gives -2 because its
// floor is -3 and fmod(-3, 2) is -1, which is odd.
double RoundHalfEven(double d) {
  const double low = std::floor(d);
  const double diff = d - low;
  if (diff > 0.5) return low + 1.0;
  if (diff < 0.5) return low;
  return std::fmod(low, 2.0) == 0.0 ? low : low + 1.0;
}

// An answer not listed here, such as OK, gives an empty word in the log.
std::string AnswerWord(int answer) {
  switch (answer) {
    case answer::kRetry: return "Reintentar";
    case answer::kIgnore: return "Ignorar";
    case answer::kAbort: return "Abortar";
    case answer::kCancel: return "Cancelar";
    case answer::kYes: return "S\xC3\xAD";
    case answer::kNo: return "No";
    default: return "";
  }
}

}  // namespace

Variant VelkUtil::ValorCampo(Variant value) const {
  if (value.IsNull() || value.IsEmpty()) return Variant(std::string());
  return value;
}

Currency VelkUtil::ValorNumerico(const std::string& text) const {
  const double d = NumericPrefix(text);
  // The currency range is +-922,337,203,685,477.5807.
  if (!std::isfinite(d) || std::fabs(d) >= 922337203685477.5808) RaiseOverflow();
  return Currency::FromDouble(d);
}

int32_t VelkUtil::ValorEntero(const std::string& text) const {
  const double d = NumericPrefix(text);
  if (!std::isfinite(d)) RaiseOverflow();
  // The range is checked after rounding: 2147483647.4 becomes 2147483647 and passes, while
  // 2147483647.5 rounds up to the even 2147483648 and overflows.
  const double r = RoundHalfEven(d);
  if (r < -2147483648.0 || r > 2147483647.0) RaiseOverflow();
  return static_cast<int32_t>(r);
}

int32_t VelkUtil::CuentaPalabras(const std::string& text) const {
  int32_t words = 0;
  bool inWord = false;
  for (char c : text) {
    if (IsBlank(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++words;
    }
  }
  return words;
}

std::string VelkUtil::QuitarCaracteres(const std::string& text, const std::string& c1,
                                       const std::string& c2, const std::string& c3) const {
  std::string out = text;
  // Each non-empty argument is removed, with letter case respected, from the result of the
  // previous pass: "a-b_c" with "-" and "_" gives "abc".
  for (const std::string* c : {&c1, &c2, &c3}) {
    if (!c->empty()) out = text::ReplaceExact(out, *c, "");
  }
  return out;
}

std::string VelkUtil::Reemplazar(const std::string& text, const std::string& find,
                                 const std::string& repl) const {
  return text::Replace(text, find, repl);
}

// Identical to Reemplazar; both only delegate to text::Replace.
std::string VelkUtil::ReemplazarTexto(const std::string& text, const std::string& find,
                                      const std::string& repl) const {
  return text::Replace(text, find, repl);
}

std::string VelkUtil::AjustarTexto(const std::string& text, std::optional<int> width) const {
  // A negative width is rejected before any trimming; a width of 0 yields "" through Left.
  if (width && *width < 0) RaiseInvalidCall("AjustarTexto");
  std::string trimmed = text::Trim(text);
  if (!width || trimmed.empty()) return trimmed;
  const int64_t length = text::Len(trimmed);
  if (length >= *width) return text::Left(trimmed, *width);
  // Shorter text is padded in front: "  12 " with width 4 trims to "12" and comes back as two
  // blanks followed by "12".
  return std::string(static_cast<std::size_t>(*width - length), ' ') + trimmed;
}

int16_t VelkUtil::TratarError(const Error& error, std::optional<int> buttons,
                              const std::string& rutina) const {
  const std::string summary = fmt::format("Error {}: {}", error.Number(), error.Description());
  // The log gets only the summary; the routine line appears in the box alone.
  std::string message = summary;
  if (!rutina.empty()) message += "\r\nRutina: " + rutina;

  const int answer = MsgBox(message, buttons.value_or(kDefaultErrorStyle), kErrorTitle);
  LogErrorLine(rutina, summary, AnswerWord(answer));
  return static_cast<int16_t>(answer);
}

std::string VelkUtil::AgregarBarra(const std::string& folder) const {
  std::string out = folder;
  while (!out.empty() && os::IsPathSeparator(out.back())) out.pop_back();
  return out + PathSeparator();
}

void VelkUtil::PrepararVentana(void* /*window*/, bool /*flag*/) const {}

void LogErrorLine(const std::string& rutina, const std::string& mensaje, const std::string& respuesta) {
  try {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Now().ToParts(year, month, day, hour, minute, second);
    const std::string line = fmt::format(
        "{:02}-{:02}-{:04} {:02}:{:02}:{:02} Rutina: {} Mensaje {} Respondi\xC3\xB3 : {}", month,
        day, year, hour, minute, second, text::Trim(rutina), text::Trim(mensaje), respuesta);
    const std::string path = ErrorLogPath();
    // A failed append is reported, not raised.
    if (!AppendLogLine(path, line)) ReportWriteFailure(path, ErrorLogUnwritable(path));
  } catch (...) {
    // The answer matters more than the log: a log line that cannot be made is dropped.
  }
}

VelkUtil& SharedVelkUtil() {
  // A function-local static is built on the first call, and C++11 makes that initialization
  // thread-safe.
  static VelkUtil shared;
  return shared;
}

std::string ErrorLogPath() { return SharedVelkUtil().AgregarBarra(ProgramFolder()) + kErrorLogName; }

}  // namespace vz
