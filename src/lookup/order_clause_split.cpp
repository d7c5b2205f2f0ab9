/*
 * Finds where a query's order clause begins. For a query that begins with the last built one, it
 * uses the recorded position; for any other query, it searches for the first "order by".
 */
#include "lookup/order_clause_split.h"

#include "platform/basic/text.h"

namespace vz {

bool OrderClauseSplit::Split(const std::string& sql, std::string& base, std::string& orden) const {
  std::size_t at = std::string::npos;
  if (!built_.empty() && sql.compare(0, built_.size(), built_) == 0) {
    at = orderAt_;
  } else {
    const int64_t p = text::InStr(sql, "order by");
    // `p` is 1-based, so the base is the first p-1 characters and the split falls at their byte
    // length.
    if (p > 0) at = text::Left(sql, p - 1).size();  // InStr counts characters
  }
  if (at == std::string::npos || at > sql.size()) return false;
  base = sql.substr(0, at);
  orden = sql.substr(at);
  return true;
}

void OrderClauseSplit::Built(const std::string& sql, std::size_t ordenLength) {
  built_ = sql;
  orderAt_ = ordenLength == 0 || ordenLength > sql.size() ? std::string::npos : sql.size() - ordenLength;
}

}  // namespace vz
