/*
 * Each member forwards to the owning Recordset by column index and keeps no value itself, so every
 * read follows the recordset's current row.
 */
#include "platform/ado/field.h"

#include "platform/ado/recordset.h"

namespace vz::ado {

const std::string& Field::Name() const { return owner_->Column(index_).name; }
int Field::Type() const { return owner_->Column(index_).type; }
int64_t Field::DefinedSize() const { return owner_->Column(index_).definedSize; }
const Variant& Field::Value() const { return owner_->ValueAt(index_); }
const Variant& Field::OriginalValue() const { return owner_->OriginalAt(index_); }
void Field::SetValue(Variant v) { owner_->SetValueAt(index_, std::move(v)); }

}  // namespace vz::ado
