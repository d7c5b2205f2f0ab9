/*
 * Keeps a run-wide set of keys so that each reported problem shows at most one message box per
 * run. File failures are keyed "file:" plus the path and folder problems "folder:" plus the text,
 * so the two kinds never collide. The test reset empties the set.
 */
#include "platform/ui/write_failures.h"

#include <set>

#include "platform/ui/ui.h"

namespace vz {
namespace {

std::set<std::string>& Reported() {
  static std::set<std::string> reported;
  return reported;
}

void Once(const std::string& key, const std::string& text) {
  // insert(...).second is false when the key is already present, so a repeat returns before any
  // box is shown.
  if (!Reported().insert(key).second) return;
  MsgBox(text, style::kOkOnly + style::kExclamation, "");
}

}  // namespace

void ReportWriteFailure(const std::string& path, const std::string& text) { Once("file:" + path, text); }

std::string ErrorLogUnwritable(const std::string& path) {
  return "No se pudo escribir el registro de errores \"" + path +
         "\": los errores se muestran pero no quedan registrados.";
}

void ReportProgramFolderProblem(const std::string& problem) {
  if (!problem.empty()) Once("folder:" + problem, problem);
}

void ResetWriteFailuresForTests() { Reported().clear(); }

}  // namespace vz
