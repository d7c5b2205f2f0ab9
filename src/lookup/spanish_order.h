// The order a Spanish reader expects in a sorted list, without any locale of the machine.
//
// Letters sort by their base letter whatever their accent or case (Á, á and a together,
// ü with u), and ñ is a letter of its own between n and o. Blanks, signs and digits keep
// their place before the letters; characters beyond Latin-1 follow them. Two texts equal
// at that level sort by their accents, the unaccented one first ("Alvarez" before
// "Álvarez"); texts that differ only in letter case compare equal.
#pragma once

#include <string>
#include <string_view>

namespace vz {

struct SpanishSortKey {
  std::u32string primary;    // base letters, ñ after n
  std::u32string secondary;  // the case-folded characters, accents kept

  explicit SpanishSortKey(std::string_view utf8);
  friend bool operator<(const SpanishSortKey& a, const SpanishSortKey& b) {
    return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
  }
};

}  // namespace vz
