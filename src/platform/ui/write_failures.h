// Files of the program folder that cannot be written (the lookup definitions, the error
// log, the window's last run report) are told to the operator instead of being lost
// without a word. Each file is reported once per run, in a message box with the
// exclamation icon and an OK button; the caller goes on without the file.
#pragma once

#include <string>

namespace vz {

// Shows `text` unless a failure of `path` was reported already in this run.
void ReportWriteFailure(const std::string& path, const std::string& text);

// The text for an error log (QMERR.LOG) that cannot be written.
std::string ErrorLogUnwritable(const std::string& path);

// Reports the program folder's own problem (ProgramFolderChoice::problem) once per run;
// nothing when it is "".
void ReportProgramFolderProblem(const std::string& problem);

// Forgets what was reported (tests).
void ResetWriteFailuresForTests();

}  // namespace vz
