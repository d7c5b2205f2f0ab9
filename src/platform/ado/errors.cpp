/*
 * Bounds-checked lookup in the Errors collection, and the copy of a vz::Error's five ADO fields
 * into a new item at its end.
 */
#include "platform/ado/errors.h"

namespace vz::ado {

const ErrorItem& Errors::Item(int i) const {
  if (i < 0 || i >= Count()) {
    throw Error(err::kItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.", "ADODB.Errors");
  }
  return items_[static_cast<std::size_t>(i)];
}

void Errors::Add(const Error& e) {
  ErrorItem item;
  item.Number = e.Number();
  item.Description = e.Description();
  item.Source = e.Source();
  item.SQLState = e.SqlState();
  item.NativeError = e.NativeError();
  items_.push_back(std::move(item));
}

}  // namespace vz::ado
