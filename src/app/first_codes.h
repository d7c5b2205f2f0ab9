// The first source code written to each target code of a table during a run, kept in
// little memory: a run over a million rows notes a million target codes. The codes sit
// one after another in one block of text (each with its length before it), and an
// open-addressing table of positions in that block finds a target code again; a few
// dozen bytes a code instead of two strings and a node each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vz {

class FirstCodes {
 public:
  // Notes `codigo` as the first source code of `destino` and returns false when `destino`
  // was not there yet; otherwise leaves the table as it is, sets `primero` to the first
  // source code noted for `destino` and returns true.
  bool Note(std::string_view destino, std::string_view codigo, std::string& primero);
  void Clear();
  std::size_t Size() const { return size_; }

 private:
  // The target code and the source code of the entry that starts at `at` in the block.
  std::string_view Destino(std::uint64_t at) const;
  std::string_view Codigo(std::uint64_t at) const;
  void Grow();

  std::string block_;                 // per entry: length, target code, length, source code
  std::vector<std::uint64_t> slots_;  // 0 = empty, else the entry's position + 1
  std::size_t size_ = 0;
};

}  // namespace vz
