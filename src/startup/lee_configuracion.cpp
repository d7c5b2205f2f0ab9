/*
 * Reads one configuration key as a sequence of steps run by RunSteps, so the shared source's error
 * handler can skip a failing step or end the read. The query text is built from the table name and
 * the trimmed key, and then the recordset is opened. An empty result takes its own path, jumping
 * straight to closing the recordset.
 */
#include "startup/lee_configuracion.h"

#include "data/shared_source.h"
#include "platform/ado/recordset.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "startup/globals.h"
#include "utility/velk_util.h"

namespace vz {

std::string LeeConfiguracion(const std::string& Clave, std::string& ValorAux) {
  DB_Dll& db = SharedSource();
  StartupGlobals& g = Globals();
  VelkUtil& util = SharedVelkUtil();
  std::string result;
  std::string sql;
  ado::Recordset rs;
  bool noRow = false;
  const Outcome outcome = RunSteps(
      {
          Do([&] {
            // Writes the default back into the globals, so later reads see it too.
            if (text::Trim(g.gTablaConfiguracion).empty()) g.gTablaConfiguracion = "TA_CONFIGURACION";
          }),
          Do([&] {
            sql = "SELECT VALOR, valoraux FROM " + g.gTablaConfiguracion + " WHERE CLAVE = '" +
                  text::Trim(Clave) + "'";
          }),
          Do([&] {
            const std::string key = text::Trim(Clave);
            // Upper-cases the whole statement, table name and key included.
            if (text::EqualsNoCase(key, "[FECHA HASTA]") || text::EqualsNoCase(key, "[FECHA DESDE]"))
              sql = text::UCase(sql);
          }),
          Do([&] { db.AbrirRecordset(sql, rs, nullptr, 0, 1, -1, true); }),
          Do([&] { noRow = rs.Bof(); }),
          [&] {
            if (!noRow) return StepResult::Next();
            result = " ";
            ValorAux.clear();
            // Index 8 is the close step, so the field reads are skipped but the recordset is still
            // closed.
            return StepResult::Goto(8);
          },
          Do([&] { result = util.ValorCampo(rs.Fields("Valor")).ToText(); }),
          Do([&] { ValorAux = util.ValorCampo(rs.Fields("ValorAux")).ToText(); }),
          Do([&] { db.CierraRecordset(rs); }),
      },
      [&](const Error& e) {
        const int answer = SharedSource().TratamientoErrores(e, std::nullopt, std::string("Cfg"));
        // Only an answer of 5 goes on; any other answer ends the run, which shows as
        // Outcome::Left.
        return answer == 5 ? 5 : 3;
      });
  // Ending early returns "" whatever was read so far, unlike the " " of a missing key.
  if (outcome == Outcome::Left) return "";
  return result;
}

std::string LeeConfiguracion(const std::string& Clave) {
  std::string aux;
  return LeeConfiguracion(Clave, aux);
}

}  // namespace vz
