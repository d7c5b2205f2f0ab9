// Recordsets and row lookups of DB_Dll.
//
// AbrirRecordset and CierraRecordset report through the shared source's
// TratamientoErrores; the lookups show their own "Aviso al Operador" box. Both run as
// steps, so Retry reruns the failed step and Ignore goes on with the next one; where a
// step is the test of an If, Ignore goes on into its first branch, as the runtime's
// error rules have it (resuming after a failed test enters the block). The recordsets a
// lookup creates for itself are closed before it returns, and released on every path.
#include <vector>

#include "data/db_dll.h"
#include "data/shared_source.h"
#include "data/sql_texts.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"

namespace vz {
namespace {

constexpr const char* kLookupTitle = "Aviso al Operador";

// The handler of the lookups: the description in an Abort/Retry/Ignore critical box.
int LookupHandler(const Error& e) {
  return MsgBox(e.Description(), style::kAbortRetryIgnore + style::kCritical, kLookupTitle);
}

void CloseIfOpen(ado::Recordset& rs) {
  if (rs.State() != ado::state::kClosed) rs.Close();
}

}  // namespace

void DB_Dll::AbrirRecordset(std::string& SentenciaSQL, ado::Recordset& LRCS, ado::Connection* ConexionActiva,
                            int CursorType, int LockType, int Options, bool ConvOracle) {
  ado::Connection& connection = ConexionActiva ? *ConexionActiva : gCnn;
  // The translated open sits before the plain one so that an ignored failure of the
  // Oracle test goes on with the translated open, and an ignored failure of either open
  // ends the routine.
  constexpr std::size_t kPlainOpen = 5;
  const std::vector<Step> steps = {
      Do([&] { CierraRecordset(LRCS); }),
      Do([&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); }),
      [&] { return OracleRecordsets() && ConvOracle ? StepResult::Next() : StepResult::Goto(kPlainOpen); },
      Do([&] { LRCS.Open(ORACLE_Dicc(SentenciaSQL), connection, CursorType, LockType, Options); }),
      [] { return StepResult::Return(); },
      Do([&] { LRCS.Open(SentenciaSQL, connection, CursorType, LockType, Options); }),
  };
  RunSteps(steps, [](const Error& e) {
    return SharedSource().TratamientoErrores(e, std::nullopt, std::string("AbrirRecordset"));
  });
}

bool DB_Dll::OracleRecordsets() { return text::InStr(gCnn.ConnectionString(), "ORACLE") > 1; }

void DB_Dll::OpenWithoutHandler(const std::string& SentenciaSQL, ado::Recordset& rs, bool ConvOracle) {
  CloseIfOpen(rs);
  const std::string sql = SS_TSinonimos(SentenciaSQL);
  rs.Open(OracleRecordsets() && ConvOracle ? ORACLE_Dicc(sql) : sql, gCnn, 0, 1, -1);
}

void DB_Dll::CierraRecordset(ado::Recordset& LRCSTEMP) {
  RunStep([&] { CloseIfOpen(LRCSTEMP); },
          [](const Error& e) {
            return SharedSource().TratamientoErrores(e, std::nullopt, std::string("CierraRecordset"));
          });
}

Variant DB_Dll::DatosTabla(const std::string& Tabla, const std::string& ValorBuscado, const std::string& CampoDevuelto,
                           const std::string& Campo, const Variant& TipoDato, const std::string& Condicion,
                           bool UsaTrim) {
  Variant result;
  std::string sql;
  ado::Recordset rs;
  constexpr std::size_t kReadValue = 4;
  constexpr std::size_t kClose = 5;
  const std::vector<Step> steps = {
      Do([&] { sql = sqltext::DatosTablaQuery(Tabla, ValorBuscado, Campo, TipoDato, Condicion, UsaTrim); }),
      Do([&] { AbrirRecordset(sql, rs, &gCnn, 0, 1, -1, true); }),
      [&] { return rs.Bof() ? StepResult::Next() : StepResult::Goto(kReadValue); },
      [&] {
        result = Variant(std::string());
        return StepResult::Goto(kClose);
      },
      Do([&] { result = Variant(Util().ValorCampo(rs.Fields(CampoDevuelto)).ToText()); }),
      Do([&] { CloseIfOpen(rs); }),
  };
  RunSteps(steps, LookupHandler);
  return result;
}

bool DB_Dll::ExisteEnTabla(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                           ado::Recordset* LRCS, const Variant& TipoDato, const std::string& Condicion) {
  bool result = false;
  std::string sql;
  ado::Recordset own;
  constexpr std::size_t kWithCallers = 6;
  const std::vector<Step> steps = {
      Do([&] { sql = sqltext::ExisteEnTablaQuery(Tabla, ValorBuscado, Campo, TipoDato, Condicion); }),
      Do([&] { sql = SS_TSinonimos(sql); }),
      [&] { return LRCS ? StepResult::Goto(kWithCallers) : StepResult::Next(); },
      // Without the caller's recordset.
      Do([&] { own.Open(ORACLE_Dicc(sql), gCnn, 0, 1, -1); }),
      Do([&] { result = !own.Bof(); }),
      [&] {
        CloseIfOpen(own);
        return StepResult::Return();
      },
      // With the caller's recordset, left open on the rows.
      Do([&] { CloseIfOpen(*LRCS); }),
      Do([&] { LRCS->Open(ORACLE_Dicc(sql), gCnn, LRCS->CursorType, LRCS->LockType); }),
      Do([&] { result = !LRCS->Bof(); }),
  };
  RunSteps(steps, LookupHandler);
  return result;
}

bool DB_Dll::ExisteEnTablaST(const std::string& Tabla, const std::string& ValorBuscado, const std::string& Campo,
                             ado::Recordset* LRCS, const Variant& TipoDato, const std::string& Condicion,
                             bool SoloLectura) {
  bool result = false;
  std::string sql;
  ado::Recordset own;
  constexpr std::size_t kWithCallers = 5;
  const std::vector<Step> steps = {
      Do([&] { sql = sqltext::ExisteEnTablaSTQuery(Tabla, ValorBuscado, Campo, TipoDato, Condicion); }),
      [&] { return LRCS ? StepResult::Goto(kWithCallers) : StepResult::Next(); },
      Do([&] { own.Open(sql, SharedSource().gCnn, 0, 1, -1); }),
      Do([&] { result = !own.Bof(); }),
      [&] {
        CloseIfOpen(own);
        return StepResult::Return();
      },
      Do([&] { CloseIfOpen(*LRCS); }),
      Do([&] {
        const int cursorType = SoloLectura ? 0 : LRCS->CursorType;
        const int lockType = SoloLectura ? 1 : LRCS->LockType;
        LRCS->Open(sql, SharedSource().gCnn, cursorType, lockType);
      }),
      Do([&] { result = !LRCS->Bof(); }),
  };
  RunSteps(steps, LookupHandler);
  return result;
}

namespace {

// The aggregate lookups share their reading: the value of the single row's column as a
// number read from its text, or Empty when there is no row. No handler: errors travel.
Variant ReadAggregate(ado::Connection& connection, VelkUtil& util, const std::string& sql, const char* alias) {
  Variant result;
  ado::Recordset rs;
  rs.Open(sql, connection, 0, 1, -1);
  if (!rs.Bof()) {
    rs.MoveFirst();
    result = Variant(NumericPrefix(util.ValorCampo(rs.Fields(alias)).ToText()));
  }
  rs.Close();
  return result;
}

}  // namespace

Variant DB_Dll::BuscaMaximo(const std::string& QueTabla, const std::string& QueCampo, const std::optional<Variant>&,
                            const std::optional<Variant>& Condicion) {
  return ReadAggregate(gCnn, Util(), sqltext::BuscaMaximoQuery(QueTabla, QueCampo, Condicion), "MAYOR");
}

Variant DB_Dll::BuscaMinimo(const std::string& QueTabla, const std::string& QueCampo, const std::optional<Variant>&,
                            const std::optional<Variant>& Condicion) {
  return ReadAggregate(gCnn, Util(), sqltext::BuscaMinimoQuery(QueTabla, QueCampo, Condicion), "MENOR");
}

Variant DB_Dll::BuscaUltimoCodigo(const std::string& QueTabla, const std::string& QueCampo, const Variant&,
                                  const std::string& Condicion) {
  return ReadAggregate(gCnn, Util(), sqltext::BuscaUltimoCodigoQuery(QueTabla, QueCampo, Condicion), "MAYOR");
}

void DB_Dll::QConsulta(const std::string&, ado::Recordset*, const std::string&, const std::string&,
                       const std::string&, const std::optional<Variant>&) {}

void DB_Dll::QGridConsulta(const std::string&, const std::string&, const std::string&,
                           const std::optional<Variant>&, const std::optional<Variant>&) {}

}  // namespace vz
