// DB_Dll: the framework's data-access class. One instance wraps one database connection.
//
// The class is implemented in parts, one file per concern:
//   db_dll.cpp        connection manager: parameters, connection strings, OpenServerADODB,
//                     the login dialog round trip and the administrator check;
//   recordsets.cpp    AbrirRecordset, CierraRecordset and the row lookups (DatosTabla,
//                     ExisteEnTabla, ExisteEnTablaST, BuscaMaximo, BuscaMinimo,
//                     BuscaUltimoCodigo);
//   errors_log.cpp    TratamientoErrores and the error log QMERR.LOG;
//   oracle_dicc.cpp   ORACLE_Dicc, the SQL Server to Oracle rewrite;
//   synonyms.cpp      SS_TSinonimos, the "SS_" restricted counterparts.
// The texts the class builds (connection strings, lookup queries) come from sql_texts.h.
//
// Public state is plain data, readable and writable from outside; an instance starts
// closed, with empty texts, false flags and an unopened connection. OpenServerADODB opens
// gCnn; nothing in the system closes it again.
//
// Error policy. Routines that handle their own errors run their body through RunSteps
// (platform/basic/steps.h):
//   - AbrirRecordset and CierraRecordset ask SharedSource().TratamientoErrores, whichever
//     instance failed (so every error lands in one log);
//   - DatosTabla, ExisteEnTabla, ExisteEnTablaST show the description in a box titled
//     "Aviso al Operador", style 18, and log nothing;
//   - OpenServerADODB has its own connection-error dialog with a retry through the login
//     dialog.
// Retry (4) reruns the failed step, Ignore (5) goes on with the next one, any other
// answer leaves the routine, which returns normally with whatever it had so far.
// BuscaMaximo, BuscaMinimo and BuscaUltimoCodigo, ORACLE_Dicc and SS_TSinonimos have
// no handler: their errors reach the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/basic/error.h"
#include "platform/basic/variant.h"
#include "utility/velk_util.h"

namespace vz {

class DB_Dll {
 public:
  DB_Dll();
  ~DB_Dll();
  DB_Dll(const DB_Dll&) = delete;
  DB_Dll& operator=(const DB_Dll&) = delete;

  // ---- Connection state ----
  bool gOpenFlag = false;            // set at the start of an open; false after a cancel or a declined retry
  Variant gIgnoraPassWord;           // kept for the class interface; unused
  ado::Connection gCnn;              // the connection itself
  std::shared_ptr<ado::Recordset> glrcs;  // kept for the class interface; unused
  Variant gCursorLocation;           // kept for the class interface; unused
  std::string gProveedor;            // "SQLOLEDB" or "OraOLEDB.Oracle.1"
  std::string gDsn;                  // kept for the class interface; unused
  std::string gServidor;             // a "#" anywhere marks an Oracle connection
  std::string gDBName;               // SQL Server database, or the Oracle data source
  std::string gUsuario;
  bool gEsAdmin = false;             // the connected user is an administrator (ta_usuarios)
  std::string gUserPassWord;
  std::string gConnString;           // the connection string of the last open
  std::string gExtended;             // appended to a built SQL Server connection string
  std::string gLogErr;               // error-log path; empty: QMERR.LOG in the program folder
  bool ParametrosSQL = false;        // kept for the class interface; unused

  // Fixed provider names. Only pSQLOLEDB is used, always read from the shared source.
  std::string pSQLOLEDB() const { return "SQLOLEDB"; }
  std::string pJETOLEDB40() const { return "Microsoft.Jet.OLEDB.4.0"; }
  std::string pJETOLEDB35() const { return "Microsoft.Jet.OLEDB.3.51"; }

  // ---- Connection manager (db_dll.cpp) ----

  // Opens gCnn. PideParametrosSQL shows the login dialog first (its values replace a
  // ready-made ConnString); lCursor is the connection's cursor location; an empty
  // (blank) ConnString builds the string from gServidor, gDBName, gUsuario,
  // gUserPassWord and gExtended; ValidaAdmin looks the user up in ta_usuarios to set
  // gEsAdmin (else gEsAdmin is true). The outcome is gOpenFlag.
  void OpenServerADODB(bool PideParametrosSQL = false, int32_t lCursor = 3, std::string ConnString = "",
                       bool ValidaAdmin = true);
  // Part of the class interface; does nothing.
  void OpenLocalADODB(const std::string& ConnString = "", const std::string& CadenaID = "User Id",
                      const std::string& CadenaPWD = "Password");

  // ---- Recordsets and row lookups (recordsets.cpp) ----

  // Closes LRCS, rewrites SentenciaSQL through SS_TSinonimos (written back), and opens LRCS
  // on it (through ORACLE_Dicc when gCnn is an Oracle connection and ConvOracle is true)
  // on ConexionActiva, or gCnn when none is given.
  void AbrirRecordset(std::string& SentenciaSQL, ado::Recordset& LRCS, ado::Connection* ConexionActiva = nullptr,
                      int CursorType = 0, int LockType = 1, int Options = -1, bool ConvOracle = true);
  // Closes LRCSTEMP when it is open.
  void CierraRecordset(ado::Recordset& LRCSTEMP);

  // The text of column CampoDevuelto of the first row whose Campo matches ValorBuscado
  // (TipoDato: 8 text, 7 date, 3/5/4 number, other verbatim); "" when no row matches; an
  // Empty variant when the operator aborted before a value was assigned.
  Variant DatosTabla(const std::string& Tabla, const std::string& ValorBuscado, const std::string& CampoDevuelto,
                     const std::string& Campo = "Codigo", const Variant& TipoDato = Variant(int16_t{8}),
                     const std::string& Condicion = "", bool UsaTrim = true);
  // True when a row matches. With LRCS, LRCS is left open on the rows.
  bool ExisteEnTabla(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo = "Codigo",
                     ado::Recordset* LRCS = nullptr, const Variant& TipoDato = Variant(int16_t{8}),
                     const std::string& Condicion = "");
  // As ExisteEnTabla without row limit, substitution or translation, always on the shared
  // source's connection.
  bool ExisteEnTablaST(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo = "Codigo",
                       ado::Recordset* LRCS = nullptr, const Variant& TipoDato = Variant(int16_t{8}),
                       const std::string& Condicion = "", bool SoloLectura = false);
  // Largest / smallest value of QueCampo as a double; Empty when the query gave no row.
  // Tipo has no effect. Errors reach the caller.
  Variant BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo,
                      const std::optional<Variant>& Tipo = std::nullopt,
                      const std::optional<Variant>& Condicion = std::nullopt);
  Variant BuscaMinimo(const std::string& QueTabla, const std::string& QueCampo,
                      const std::optional<Variant>& Tipo = std::nullopt,
                      const std::optional<Variant>& Condicion = std::nullopt);
  Variant BuscaUltimoCodigo(const std::string& QueTabla, const std::string& QueCampo,
                            const Variant& Tipo = Variant(int16_t{8}), const std::string& Condicion = "");
  // Part of the class interface; both do nothing.
  void QConsulta(const std::string& TB, ado::Recordset* Rsp, const std::string& Cl1, const std::string& Cl2,
                 const std::string& CmpDisplay = "Codigo", const std::optional<Variant>& SQLWHERE = std::nullopt);
  void QGridConsulta(const std::string& Sentencia, const std::string& CampoDevuelto1, const std::string& gCnnString,
                     const std::optional<Variant>& CampoDevuelto2 = std::nullopt,
                     const std::optional<Variant>& CampoDevuelto3 = std::nullopt);

  // ---- Error handling and error log (errors_log.cpp) ----

  // Shows the error to the operator (style Botones, default 18) and appends one line to the
  // error log; returns the answer, or 0 without showing anything when the number is 0.
  // Never raises.
  int16_t TratamientoErrores(const Error& CodErr, std::optional<int> Botones = std::nullopt,
                             std::optional<std::string> Rutina = std::nullopt);
  // gLogErr as a text variant; the setter stores the value as text (Null: error 94).
  Variant ArchivoErrores() const;
  void ArchivoErrores(const Variant& value);

  // ---- Dialect translation and synonyms (oracle_dicc.cpp, synonyms.cpp) ----

  // Valor rewritten for Oracle when gConnString names Oracle; else unchanged.
  std::string ORACLE_Dicc(const std::string& Valor);
  // SQL with the restricted "SS_" counterparts for a user who is not an administrator;
  // "@Admin_" markers removed in every case.
  std::string SS_TSinonimos(const std::string& SQL);

 private:
  void AskOperator();          // the login dialog round trip
  void BuildConnectionString();
  VelkUtil& Util();

  std::unique_ptr<VelkUtil> util_;
};

}  // namespace vz
