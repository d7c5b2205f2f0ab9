// TratamientoErrores and the error log of DB_Dll.
//
// The operator sees "Ha ocurrido el Siguiente Error (<number>) <description>" under the
// title "<source>[ - <routine>] Aviso al operador!!! ", and one line is appended to the
// log (gLogErr, else QMERR.LOG in the program folder):
//   mm-dd-yyyy hh:mm:ss Rutina: [- <routine>] Mensaje <message> Respondió : <answer word>
// One entry is one line: line breaks inside it (driver messages come joined by them)
// become " | " (AppendLine).
// Each step that fails is skipped and the next one runs: the handler never raises, and a
// log that cannot be written is left alone.
#include <fmt/format.h>

#include "data/db_dll.h"
#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/write_failures.h"

namespace vz {
namespace {

constexpr const char* kLogName = "QMERR.LOG";

// The word the log keeps for an answer; OK (and anything unknown) keeps none.
const char* AnswerWord(int answer) {
  switch (answer) {
    case answer::kRetry:
      return "Reintentar";
    case answer::kIgnore:
      return "Ignorar";
    case answer::kAbort:
      return "Abortar";
    case answer::kCancel:
      return "Cancelar";
    case answer::kYes:
      return "S\xC3\xAD";
    case answer::kNo:
      return "No";
    default:
      return "";
  }
}

// Runs one step of the handler; whatever it raises is dropped.
template <typename F>
void Quietly(F&& step) {
  try {
    step();
  } catch (...) {
  }
}

}  // namespace

int16_t DB_Dll::TratamientoErrores(const Error& CodErr, std::optional<int> Botones, std::optional<std::string> Rutina) {
  std::string logPath;
  std::string message;
  std::string routinePart;
  std::string title;
  int buttons = style::kAbortRetryIgnore + style::kCritical;
  int answer = 0;

  Quietly([&] {
    if (!gLogErr.empty()) {
      logPath = gLogErr;
    } else {
      std::string folder = ProgramFolder();
      if (folder.empty() || !os::IsPathSeparator(folder.back())) folder += PathSeparator();
      logPath = folder + kLogName;
    }
  });
  Quietly([&] {
    message = "Ha ocurrido el Siguiente Error (" + std::to_string(CodErr.Number()) + ") " +
              text::Trim(CodErr.Description());
  });
  Quietly([&] {
    if (Rutina) routinePart = " - " + *Rutina;
  });
  Quietly([&] { title = CodErr.Source() + routinePart + " Aviso al operador!!! "; });
  Quietly([&] {
    if (Botones) buttons = *Botones;
  });
  if (CodErr.Number() == 0) return 0;
  Quietly([&] { answer = MsgBox(message, buttons, title); });
  Quietly([&] {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Now().ToParts(year, month, day, hour, minute, second);
    const std::string line =
        fmt::format("{:02d}-{:02d}-{:04d} {:02d}:{:02d}:{:02d}", month, day, year, hour, minute, second) +
        " Rutina: " + text::Trim(routinePart) + " Mensaje " + text::Trim(message) + " Respondi\xC3\xB3 : " +
        AnswerWord(answer);
    if (!AppendLogLine(logPath, line)) ReportWriteFailure(logPath, ErrorLogUnwritable(logPath));
  });
  return static_cast<int16_t>(answer);
}

Variant DB_Dll::ArchivoErrores() const { return Variant(gLogErr); }

void DB_Dll::ArchivoErrores(const Variant& value) { gLogErr = value.ToText(); }

}  // namespace vz
