// A connection's Errors collection: the provider errors of its last failed call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/basic/error.h"

namespace vz::ado {

struct ErrorItem {
  int32_t Number = 0;
  std::string Description;
  std::string Source;
  std::string SQLState;
  int32_t NativeError = 0;
};

class Errors {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // REQUIRES: 0 <= i < Count(); else error 3265.
  const ErrorItem& Item(int i) const;
  void Clear() { items_.clear(); }
  void Add(const ErrorItem& item) { items_.push_back(item); }
  void Add(const Error& e);

 private:
  std::vector<ErrorItem> items_;
};

}  // namespace vz::ado
