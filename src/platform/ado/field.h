// One column of a recordset's current row.
//
// Value() of a recordset that is at BOF or EOF raises 3021; assigning a value is allowed
// only on an updatable recordset (else error 3251) and takes effect on Update. A Field
// kept after its recordset was closed raises 3704 from every member.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ado/types.h"
#include "platform/basic/variant.h"

namespace vz::ado {

class Recordset;

class Field {
 public:
  Field(Recordset* owner, int index) : owner_(owner), index_(index) {}

  const std::string& Name() const;
  int Type() const;
  int64_t DefinedSize() const;
  const Variant& Value() const;
  const Variant& OriginalValue() const;
  void SetValue(Variant v);
  Field& operator=(const Variant& v) {
    SetValue(v);
    return *this;
  }

 private:
  Recordset* owner_;
  int index_;
};

}  // namespace vz::ado
