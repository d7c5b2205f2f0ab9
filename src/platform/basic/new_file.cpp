/*
 * Makes random temporary-name suffixes from a generator seeded once per thread.
 */
#include <random>

#include "platform/basic/new_file.h"

namespace vz {

std::string RandomNameSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 random{std::random_device{}()};
  // sizeof counts the closing NUL, so the last usable index is sizeof minus two.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
  std::string suffix = ".";
  for (int i = 0; i < 6; ++i) suffix += kChars[pick(random)];
  return suffix;
}

}  // namespace vz
