#include "platform/ado/field.h"

#include "platform/ado/recordset.h"

namespace vz::ado {

const std::string& Field::Name() const { return owner_->Columns()[static_cast<std::size_t>(index_)].name; }
int Field::Type() const { return owner_->Columns()[static_cast<std::size_t>(index_)].type; }
int64_t Field::DefinedSize() const { return owner_->Columns()[static_cast<std::size_t>(index_)].definedSize; }
const Variant& Field::Value() const { return owner_->ValueAt(index_); }
const Variant& Field::OriginalValue() const { return owner_->OriginalAt(index_); }
void Field::SetValue(const Variant& v) { owner_->SetValueAt(index_, v); }

}  // namespace vz::ado
