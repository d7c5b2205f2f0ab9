#include "lookup/spanish_order.h"

#include "platform/basic/text.h"

namespace vz {
namespace {

// The base letter of a case-folded Latin-1 letter; other characters as they are.
char32_t BaseLetter(char32_t c) {
  if (c < 0xC0) return c;
  if (c <= 0xC6) return U'A';
  if (c == 0xC7) return U'C';
  if (c <= 0xCB) return U'E';
  if (c <= 0xCF) return U'I';
  if (c == 0xD0) return U'D';
  if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8) return U'O';
  if (c >= 0xD9 && c <= 0xDC) return U'U';
  if (c == 0xDD || c == 0xFF) return U'Y';
  if (c == 0xDF) return U'S';
  return c;
}

}  // namespace

SpanishSortKey::SpanishSortKey(std::string_view utf8) {
  secondary = text::ToU32(utf8);
  primary.reserve(secondary.size());
  for (char32_t& c : secondary) {
    c = text::FoldCase(c);
    // Weights leave a gap after every character so that Ñ fits between N and O.
    primary.push_back(c == 0xD1 ? U'N' * 2 + 1 : BaseLetter(c) * 2);
  }
}

}  // namespace vz
