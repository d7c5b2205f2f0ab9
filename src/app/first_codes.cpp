/*
 * Keeps, for each target code, the first source code noted with it. Entries are appended to one
 * string as length-prefixed pairs, and a linear-probing table of their positions, a power of two
 * in size and kept at most half full, finds a target code again by its hash.
 */
#include "app/first_codes.h"

#include <functional>

namespace vz {
namespace {

// Lengths are written seven bits a byte, the high bit saying another byte follows.
void PutLength(std::string& block, std::size_t n) {
  // Example: 300 is written as 0xAC, then 0x02.
  while (n >= 0x80) {
    block.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  block.push_back(static_cast<char>(n));
}

std::string_view TextAt(const std::string& block, std::uint64_t& at) {
  std::size_t n = 0;
  int shift = 0;
  for (;;) {
    const auto byte = static_cast<unsigned char>(block[at++]);
    n |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) break;
    shift += 7;
  }
  const std::string_view text(block.data() + at, n);
  at += n;
  return text;
}

std::size_t Hash(std::string_view s) { return std::hash<std::string_view>{}(s); }

}  // namespace

std::string_view FirstCodes::Destino(std::uint64_t at) const { return TextAt(block_, at); }

std::string_view FirstCodes::Codigo(std::uint64_t at) const {
  TextAt(block_, at);
  return TextAt(block_, at);
}

bool FirstCodes::Note(std::string_view destino, std::string_view codigo, std::string& primero) {
  // The table grows before it would pass half full; the first Note grows it from nothing to 64
  // slots.
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Hash(destino) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      // Positions are stored plus one, so the entry at position 0 is not mistaken for an empty
      // slot.
      slots_[i] = block_.size() + 1;
      PutLength(block_, destino.size());
      block_.append(destino);
      PutLength(block_, codigo.size());
      block_.append(codigo);
      ++size_;
      return false;
    }
    if (Destino(slots_[i] - 1) == destino) {
      primero.assign(Codigo(slots_[i] - 1));
      return true;
    }
  }
}

void FirstCodes::Grow() {
  std::vector<std::uint64_t> old;
  old.swap(slots_);
  // Only positions move: the block stays as it is, and each entry is rehashed into the doubled
  // table.
  slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    std::size_t i = Hash(Destino(slot - 1)) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

void FirstCodes::Clear() {
  // Swapping with empty values frees the memory itself, not only the contents.
  std::string().swap(block_);
  std::vector<std::uint64_t>().swap(slots_);
  size_ = 0;
}

}  // namespace vz
