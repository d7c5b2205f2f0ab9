// The room's test fixture: a scripted Ui (with a hook before message boxes), a
// throw-away program folder (where QMERR.LOG lands), a fixed clock and a fresh shared
// source instance for every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/db_dll.h"
#include "data/shared_source.h"
#include "platform/ui/scripted_ui.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz::test {

// A scripted Ui that can run an action just before a message box answers, to change the
// database between a failure and the retry the operator asks for.
class HookedUi : public ScriptedUi {
 public:
  std::function<void()> beforeMsgBox;
  int MsgBox(const std::string& text, int style, const std::string& title) override {
    if (beforeMsgBox) beforeMsgBox();
    return ScriptedUi::MsgBox(text, style, title);
  }
};

class DataTest : public ::testing::Test {
 protected:
  DataTest()
      : uiScope_(ui), folderScope_(dir.Path()), clockScope_(Date::FromParts(2005, 10, 7, 14, 3, 22)) {
    ResetSharedSourceForTests();
  }
  ~DataTest() override { ResetSharedSourceForTests(); }

  std::string LogPath() const { return dir.File("QMERR.LOG"); }
  std::string Log() const { return ReadFile(LogPath()); }

  // A SQLite database in the temp folder, built by `sql`.
  std::string MakeDb(const std::string& name, const std::string& sql) {
    const std::string path = dir.File(name);
    RunSqlite(path, sql);
    return path;
  }

  // Opens `db` on the SQLite file through the system's SQL Server connection string.
  static void OpenOn(DB_Dll& db, const std::string& path, bool validaAdmin = false) {
    db.gServidor = "(sqlite)";
    db.gDBName = path;
    db.OpenServerADODB(false, 3, "", validaAdmin);
  }

  HookedUi ui;
  TempDir dir;

 private:
  UiScope uiScope_;
  ProgramFolderScope folderScope_;
  ClockScope clockScope_;
};

}  // namespace vz::test
