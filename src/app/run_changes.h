// The change file: one line per value a run wrote differently from what the target held
// (velk2zot-batch --changes FILE; the window's ultimos-cambios.csv).
//
// CsvChanges writes a header line "tabla,codigo,codigo_destino,columna,antes,despues",
// then for every row handed over the changes its save made (TransferResult::cambios, in
// the mapping's order): a new record gives one line per column it writes with `antes`
// empty. A dry run's rows carry what a real run would change, so its file is the preview
// of the run after it. Values are as the target stores them (ado::StoredText): a NULL is
// an empty field, an empty text is written "" (quoted), so the two stay apart. Fields are
// quoted and neutralised as in the report (CsvReport::Field: a value a spreadsheet would
// run as a formula gets a leading apostrophe), except a plain number such as -12.5, which
// a spreadsheet takes as the number it is. UTF-8, lines ending in CR LF.
// The file is written as the report is: "FILE.partial" created new (never through a
// link), each row's lines handed to the system as the row is done, and put in place over
// FILE by Close(), also after a stopped run (which keeps the lines of the rows it wrote).
#pragma once

#include <string>

#include "app/velk_trans.h"
#include "platform/basic/durable_file.h"

namespace vz {

class CsvChanges {
 public:
  static constexpr const char* kHeader = "tabla,codigo,codigo_destino,columna,antes,despues\r\n";

  // False when the folder of `path` does not exist or cannot be written; `error` says so.
  // Nothing is created.
  static bool CheckPath(const std::string& path, std::string& error);
  // Creates FILE.partial with the header line. False when it cannot; Error() says why.
  bool Open(const std::string& path);
  // The lines of one row (none when it changed nothing).
  void Row(const std::string& tabla, const std::string& codigo, const TransferResult& r);
  // Puts the file in place over FILE; false when a line or the renaming failed (the
  // .partial then stays, with what could be written).
  bool Close();
  const std::string& Error() const { return error_; }
  bool IsOpen() const { return file_.IsOpen(); }
  // The lines of changes written so far.
  long Lines() const { return lines_; }

  // One value's field: nothing for a NULL, "" for an empty text.
  static std::string Value(const std::optional<std::string>& value);

 private:
  DurableFile file_;
  bool failed_ = false;
  bool closed_ = false;
  long lines_ = 0;
  std::string error_;
};

}  // namespace vz
