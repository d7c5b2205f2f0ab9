// Schema checks and column addition of DB_Dll.
//
// ExisteTablaDB walks the connection's tables rowset (views and system tables included),
// ExisteCampoDB the columns rowset of one table of the instance's database; names match
// trimmed and ignoring case. On a shared source whose provider is Oracle every column is
// taken to exist. AddField sends its ALTER TABLE through EjecutaConsultaSQL, which shows
// or silences the statement's own failures.
//
// The routines run as steps and report to the shared source's TratamientoErrores
// ("VerificaCampos" for the checks, "errAddField"): Retry reruns the failed step, Ignore
// goes on with the next one, where a failed test counts as holding (an ignored failure
// while comparing a name finds it; one while testing for the end stops the walk); any
// other answer leaves the routine with what it had (false from the checks).
#include <vector>

#include "data/db_dll.h"
#include "data/shared_source.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"

namespace vz {
namespace {

int Report(const Error& e, const char* routine) {
  return SharedSource().TratamientoErrores(e, std::nullopt, std::string(routine));
}

// The schema rowset; error 91 when its open failed and the operator went on.
ado::Recordset& Rowset(ado::Recordset* rs) {
  if (!rs) throw Error(91, "Object variable or With block variable not set");
  return *rs;
}

// The trimmed name in column `column` of the current row equals `name`, trimmed.
bool SameName(ado::Recordset& rs, const char* column, const std::string& name) {
  const Variant& value = rs.Fields(column).Value();
  return !value.IsNull() && text::EqualsNoCase(text::Trim(value.ToText()), text::Trim(name));
}

// Appended to a routine's steps from index `first`: walks `rs` and sets `found` when the
// name in `column` matches.
void AppendWalk(std::vector<Step>& steps, std::size_t first, ado::Recordset*& rs, const char* column,
                const std::string& name, bool& found) {
  const std::size_t untilEnd = first;
  steps.push_back([rs = &rs, untilEnd] {
    return Rowset(*rs).Eof() ? StepResult::Next() : StepResult::Goto(untilEnd + 2);
  });
  steps.push_back([] { return StepResult::Return(); });
  steps.push_back([rs = &rs, column, &name, untilEnd] {
    return SameName(Rowset(*rs), column, name) ? StepResult::Next() : StepResult::Goto(untilEnd + 4);
  });
  steps.push_back([&found] {
    found = true;
    return StepResult::Return();
  });
  steps.push_back(Do([rs = &rs] { Rowset(*rs).MoveNext(); }));
  steps.push_back([untilEnd] { return StepResult::Goto(untilEnd); });
}

}  // namespace

bool DB_Dll::ExisteTablaDB(const std::string& Tabla) {
  bool found = false;
  std::unique_ptr<ado::Recordset> schema;
  ado::Recordset* rs = nullptr;
  std::vector<Step> steps = {
      Do([&] {
        schema = gCnn.OpenSchema(ado::schema::kTables);
        rs = schema.get();
      }),
      [&] { return Rowset(rs).Bof() ? StepResult::Next() : StepResult::Goto(3); },
      [] { return StepResult::Return(); },
  };
  AppendWalk(steps, 3, rs, "TABLE_NAME", Tabla, found);
  RunSteps(steps, [](const Error& e) { return Report(e, "VerificaCampos"); });
  return found;
}

bool DB_Dll::ExisteCampoDB(const std::string& Tabla, const std::string& Campo) {
  bool found = false;
  std::unique_ptr<ado::Recordset> schema;
  ado::Recordset* rs = nullptr;
  std::vector<Step> steps = {
      [] { return text::Contains(SharedSource().gProveedor, "ORACLE") ? StepResult::Next() : StepResult::Goto(2); },
      [&] {
        found = true;
        return StepResult::Return();
      },
      Do([&] {
        schema = gCnn.OpenSchema(ado::schema::kColumns,
                                 {Variant(gDBName), Variant(), Variant(text::Trim(Tabla)), Variant()});
        rs = schema.get();
      }),
      [&] { return Rowset(rs).Bof() ? StepResult::Return() : StepResult::Next(); },
  };
  AppendWalk(steps, 4, rs, "COLUMN_NAME", Campo, found);
  RunSteps(steps, [](const Error& e) { return Report(e, "VerificaCampos"); });
  return found;
}

void DB_Dll::AddField(const std::string& Tabla, const std::string& Campo, const std::string& Tipo,
                      bool PermiteNulos, const std::optional<Variant>& ValorDefault) {
  std::string nulls;
  std::string dflt;
  std::string statement;
  const std::vector<Step> steps = {
      Do([&] { nulls = PermiteNulos ? " Null " : " Not Null "; }),
      Do([&] {
        if (!ValorDefault) return;
        // Concatenation takes a Null as the empty text.
        const std::string value = ValorDefault->IsNull() ? std::string() : ValorDefault->ToText();
        dflt = " CONSTRAINT DF_" + text::Trim(Tabla) + "_" + text::Trim(Campo) + " DEFAULT (" + value + ")";
      }),
      Do([&] { statement = "ALTER TABLE dbo." + Tabla + " ADD " + Campo + " " + Tipo + nulls + dflt; }),
      Do([&] {
        int32_t affected = 0;
        EjecutaConsultaSQL(statement, affected);
      }),
  };
  RunSteps(steps, [](const Error& e) { return Report(e, "errAddField"); });
}

bool DB_Dll::VerCampoDB(const std::string& Tabla, const std::string& Campo, bool Agregar, const std::string& Tipo,
                        bool PermiteNulos, const std::optional<Variant>& ValorDefault) {
  const bool table = ExisteTablaDB(Tabla);
  const bool column = ExisteCampoDB(Tabla, Campo);
  if (table && !column && Agregar) AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
  return true;
}

}  // namespace vz
