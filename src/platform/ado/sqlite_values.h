// SQLite's values, for the SQLite engine (internal): the ADO type of a declared column type,
// the value read from a column of that type, and what a write stores, by SQLite's own rules.
//
// A column's affinity (decided by its declared type, as SQLite decides it) converts what is
// written into it: a number written into a text column is stored as its text ("5.0" for
// the floating-point 5), a text that reads as a number written into a numeric column is
// stored as that number, a floating-point value without a fraction written into a numeric
// column is stored as an integer. StoredForm() gives a value as ReadValue() would give it
// back after the engine binds it and the column stores it; InexactAt() names a value read
// whose column holds something else than writing that value would store (a BIT holding -1
// or 2 reads as True, money with a fifth decimal reads rounded, a date in another text
// form reads as the same date).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/basic/variant.h"

namespace vz::ado::sqlite {

std::string UpperAscii(std::string s);

// ADO type of a declared column type, named as SQL Server names its types so that the
// codes are those the system meets there; `size` gets the declared length of texts and
// the byte size of fixed types. kEmpty for no declared type (an expression).
int TypeFromDecl(const std::string& decl, int64_t* size);
bool IsTextType(int adoType);

// The value of column `i` of the current row of `st`, in the column's ADO type.
Variant ReadValue(sqlite3_stmt* st, int i, int adoType);

enum class Affinity { Blob, Text, Numeric, Integer, Real };
Affinity AffinityOf(const std::string& decl);

// `value` as ReadValue gives it back after the engine binds it and a column of `adoType`
// and affinity `a` stores it; nothing when that cannot be told for sure.
std::optional<Variant> StoredForm(sqlite3* db, const Variant& value, int adoType, Affinity a);

// Whether writing `value` into such a column leaves it holding `stored`: what ReadValue
// read of it, or what InexactAt() says it holds.
bool SameStored(sqlite3* db, const Variant& value, const Variant& stored, int adoType, Affinity a);

// The value column `i` of the current row of `st` holds, when `read` (ReadValue's value of
// it, in a column of `adoType` and affinity `a`) does not tell it: writing `read` back
// would store something else. Nothing when `read` tells it.
std::optional<Variant> InexactAt(sqlite3* db, sqlite3_stmt* st, int i, int adoType, Affinity a, const Variant& read);
// Whether InexactAt() needs to look at columns of `adoType` (the types whose reading
// loses something: Booleans, money, dates).
bool MayReadInexact(int adoType);

// The same value of the same type (two nulls alike).
bool Identical(const Variant& a, const Variant& b);

}  // namespace vz::ado::sqlite
