// SS_TSinonimos: reading the restricted "SS_" counterparts for users who are not
// administrators.
//
// A name is recognised only through the patterns of its group (a blank or "(" in front
// and a blank or "." behind, or "," / "{" in front of a qualified name); a name at the
// very start or end of the text, or followed by any other character, stays. The marker
// "@Admin_" in front of a name exempts it (for MA_CUENTAS) and is removed in every case.
#include <array>

#include "data/db_dll.h"
#include "platform/basic/text.h"

namespace vz {
namespace {

struct Synonym {
  const char* base;
  const char* restricted;
};

constexpr std::array<Synonym, 6> kOtherGroups = {{
    {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO"},
    {"MV_ASIENTOS", "SS_MV_ASIENTOS"},
    {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS"},
    {"V_TA_CAJAS", "SS_V_TA_CAJAS"},
    {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO"},
    {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO"},
}};

// The surroundings a name is recognised in, in the order they are replaced.
constexpr std::array<std::pair<const char*, const char*>, 6> kPatterns = {{
    {" ", " "},
    {"(", " "},
    {" ", "."},
    {"(", "."},
    {",", "."},
    {"{", "."},
}};

std::string Substitute(std::string sql, const Synonym& s, std::size_t patterns) {
  for (std::size_t i = 0; i < patterns; ++i) {
    const auto& [before, after] = kPatterns[i];
    sql = text::Replace(sql, std::string(before) + s.base + after, std::string(before) + s.restricted + after);
  }
  return sql;
}

}  // namespace

std::string DB_Dll::SS_TSinonimos(const std::string& SQL) {
  if (gEsAdmin) return text::Replace(SQL, "@Admin_", "");
  std::string out = Substitute(SQL, {"MA_CUENTAS", "SS_MA_CUENTAS"}, 6);
  out = text::Replace(out, "@Admin_MA_CUENTAS", "MA_CUENTAS");
  for (const Synonym& s : kOtherGroups) out = Substitute(out, s, 5);
  return text::Replace(out, "@Admin_", "");
}

}  // namespace vz
