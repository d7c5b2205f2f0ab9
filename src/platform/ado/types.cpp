#include "platform/ado/types.h"

#include <atomic>

#include "platform/basic/text.h"

namespace vz::ado {

// Consistent with text::EqualsNoCase: ASCII letters folded, other bytes (the UTF-8 of
// letters that fold beyond ASCII) left out of the hash.
std::size_t ColumnLayout::FoldedHash::operator()(const std::string& s) const {
  std::size_t h = s.size();
  for (unsigned char c : s) {
    if (c >= 0x80) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    h = h * 131 + c;
  }
  return h;
}

bool ColumnLayout::FoldedEqual::operator()(const std::string& a, const std::string& b) const {
  // Names are mostly asked for as the columns spell them.
  return a.size() == b.size() && (a == b || text::EqualsNoCase(a, b));
}

ColumnLayout::ColumnLayout(std::vector<ColumnInfo> columns) : columns_(std::move(columns)) {
  static std::atomic<uint64_t> next{0};
  id_ = ++next;
  byName_.reserve(columns_.size());
  // The first of equal names wins, as a search from the first column would find it.
  for (std::size_t i = 0; i < columns_.size(); ++i) byName_.emplace(columns_[i].name, static_cast<int>(i));
}

int ColumnLayout::IndexOf(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? -1 : it->second;
}

}  // namespace vz::ado
