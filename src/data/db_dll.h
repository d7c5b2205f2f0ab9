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
//   synonyms.cpp      SS_TSinonimos, the "SS_" restricted counterparts;
//   sql_values.cpp    SQLValue, the field type classifiers and the name utilities;
//   execution.cpp     EjecutaConsultaSQL and the Oracle script runner;
//   schema.cpp        ExisteTablaDB, ExisteCampoDB, AddField and VerCampoDB.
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
  // Opens rs on gCnn with the text AbrirRecordset would send for SentenciaSQL (synonyms,
  // then the Oracle translation on an Oracle connection when ConvOracle is true), but
  // raises a failure to the caller instead of asking the error handler: for reads whose
  // failure the caller answers itself, such as the progress total of a run.
  void OpenWithoutHandler(const std::string& SentenciaSQL, ado::Recordset& rs, bool ConvOracle = true);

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

  // ---- SQL literals, type classes and name utilities (sql_values.cpp) ----
  // None keeps state; only StripFileName handles its own errors.

  // The literal text of Valor. Tipo "'" (the default) quotes it, doubling every "'"
  // inside; "@" writes it as a number read by this instance's VelkUtil, always with "."
  // as the decimal point and no thousands separator; any other Tipo adds no quotes. A
  // Null is "NULL" unquoted ("0" with "@").
  Variant SQLValue(const Variant& Valor, const std::string& Tipo = "'");
  // A date and time as an SQL literal that this instance's engine reads the same way
  // whatever its language or date-order settings: on Oracle (gConnString names it)
  // TO_DATE('yyyy-mm-dd hh:mm:ss','YYYY-MM-DD HH24:MI:SS'), on SQL Server
  // 'yyyy-mm-ddThh:mm:ss', on every other engine (SQLite, PostgreSQL, other ODBC
  // sources) 'yyyy-mm-dd hh:mm:ss'. A text column receives the same text.
  std::string DateTimeLiteral(const Date& d);
  // Field type classes of ADO type codes, compared as numbers. Empty and Null are false;
  // a text that is not a number is error 13.
  bool adodate(const Variant& Qtype);      // 7, 133, 137, 134, 135, 64
  bool ADOText(const Variant& Qtype);      // 8, 201, 203, 200, 202, 130 (not 129)
  bool ADONumeric(const Variant& Qtype);   // 20, 14, 5, 3, 131, 4, 2, 16, 21, 19, 18, 17
  bool ADOCurrency(const Variant& Qtype);  // 6
  bool ADOBoolean(const Variant& Qtype);   // 11
  // "A.B": rnPart 0 gives A, any other B (a name without "." gives itself; with rnPart 0
  // it is error 5). "O.A.B": rsName becomes StripOwner(rsName), which is the result.
  std::string stSTF(std::string& rsName, int16_t rnPart);
  // A name with a blank that does not start with "[" in brackets, its "]" doubled.
  std::string AddBrackets(const std::string& rObjName);
  // The text before "->", less the blank in front of the arrow; error 5 when the name
  // starts with "->".
  std::string StripConnect(const std::string& rsTblName);
  // A name starting with "[" without its brackets ("]]" back to "]"); error 5 for "[".
  std::string StripBrackets(const std::string& rsObjName);
  // The text after the first ".", also written back into rsTblName.
  std::string StripOwner(std::string& rsTblName);
  // The folder of a file path: the text before its last "\" or "/"; "" when there is
  // none. Never raises.
  std::string StripFileName(const std::string& rsFileName);

  // ---- Statement execution (execution.cpp) ----

  // Runs an action statement or a script that returns no rows. SentenciaSQL is changed
  // in place: its "@Admin_" markers go (a script that drops and creates objects, with no
  // marker and no DELETE, is passed through SS_TSinonimos instead); on a connection
  // whose string names Oracle the script runner then prepares it and consumes it
  // statement by statement. RecordsAffected gets the rows changed: replaced on SQL
  // Server, added to on Oracle.
  // A failure ends the call; a transaction the call began and left open is rolled back
  // (one already open before the call is left alone). The failure is shown (style 16,
  // "Aviso al operador!!!") unless its number is one of the four passed over in silence
  // or the text still to run mentions TRANS. Returns whether the whole text ran; the
  // system's callers ignore it.
  bool EjecutaConsultaSQL(std::string& SentenciaSQL);
  bool EjecutaConsultaSQL(std::string& SentenciaSQL, int32_t& RecordsAffected);

  // ---- Schema checks and column addition (schema.cpp) ----
  // On this instance's connection; errors go to the shared source's TratamientoErrores
  // ("VerificaCampos" for the two checks, "errAddField"). Names are compared trimmed,
  // ignoring case.

  // Tabla is a table or view of the database (system tables included).
  bool ExisteTablaDB(const std::string& Tabla);
  // Tabla has the column Campo. Always true when the shared source's provider is Oracle.
  bool ExisteCampoDB(const std::string& Tabla, const std::string& Campo);
  // Runs "ALTER TABLE dbo.<Tabla> ADD <Campo> <Tipo> Null|Not Null [CONSTRAINT DF_...
  // DEFAULT (<ValorDefault>)]" through EjecutaConsultaSQL. The texts are pasted in as
  // they are: they must come from the program, never from outside input.
  void AddField(const std::string& Tabla, const std::string& Campo, const std::string& Tipo, bool PermiteNulos,
                const std::optional<Variant>& ValorDefault = std::nullopt);
  // Adds Campo to Tabla when the table exists, the column does not and Agregar is true.
  // Always true.
  bool VerCampoDB(const std::string& Tabla, const std::string& Campo, bool Agregar = true,
                  const std::string& Tipo = "", bool PermiteNulos = false,
                  const std::optional<Variant>& ValorDefault = std::nullopt);

 private:
  void AskOperator();          // the login dialog round trip
  bool OracleRecordsets();     // AbrirRecordset translates for Oracle on this connection
  void BuildConnectionString();
  VelkUtil& Util();

  std::unique_ptr<VelkUtil> util_;

  // The Oracle script runner of EjecutaConsultaSQL (execution.cpp). Returns "".
  std::string EjecutaScriptOracle(std::string& script, int32_t& affected);
  // The statement, emptied when it holds "SET NOCOUNT" or "IF NOT EXIST".
  std::string FiltraSentencia(std::string& statement);
};

}  // namespace vz
