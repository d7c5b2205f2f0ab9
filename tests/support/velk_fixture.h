// A VELK and a ZOT database on real SQLite files, with the program's run-wide state reset
// and a scripted Ui made current, for tests of the start-up, the transfers and the run.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/scripted_ui.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz::test {

class VelkFixture {
 public:
  // Creates velk.db (configuration with DIGITOS_CUENTA and, when `withZot`, the four ZOT
  // keys; ta_usuarios with "admin"; empty client and supplier tables behind the views
  // vt_clientes and vt_proveedores) and zot.db (MA_Clientes, MA_proveedores, ta_usuarios).
  explicit VelkFixture(bool withZot = true, const std::string& digitos = "6");
  ~VelkFixture();

  const std::string& Velk() const { return velk_; }
  const std::string& Zot() const { return zot_; }
  const std::string& Dir() const { return dir_.Path(); }
  ScriptedUi& Ui() { return ui_; }

  // "@Server=(sqlite); @DbName=<velk>; @Usuario=admin; @Password=x;"
  std::string Parametros() const;
  void SetConfig(const std::string& clave, const std::string& valor);
  void RemoveConfig(const std::string& clave);
  // Inserts a client (or supplier) row: `values` is the SQL list after the column list
  // "(CODIGO, razon_social, ...)" of the source table.
  void AddCliente(const std::string& codigo, const std::string& nombre, const std::string& extraCols = "",
                  const std::string& extraVals = "");
  void AddProveedor(const std::string& codigo, const std::string& nombre, const std::string& extraCols = "",
                    const std::string& extraVals = "");
  void RunVelk(const std::string& sql) { RunSqlite(velk_, sql); }
  void RunZot(const std::string& sql) { RunSqlite(zot_, sql); }
  std::string Velk1(const std::string& sql) const { return QueryOne(velk_, sql); }
  std::string Zot1(const std::string& sql) const { return QueryOne(zot_, sql); }

  // Opens the shared source on velk.db as the start-up does (IniciaSistema with the
  // fixture's parameters) and, when asked, the target (ConectarZot).
  void StartUp(bool conectarZot = true);

 private:
  TempDir dir_;
  std::string velk_;
  std::string zot_;
  ScriptedUi ui_;
  vz::Ui* previousUi_ = nullptr;
  std::unique_ptr<ProgramFolderScope> folder_;
};

// Resets every run-wide object of the program: shared source, start-up globals, lookup
// requests, the transfer module.
void ResetProgramState();

}  // namespace vz::test
