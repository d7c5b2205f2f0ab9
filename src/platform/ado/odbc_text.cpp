/*
 * Converts between UTF-8 strings and the UTF-16 SQLWCHAR units of the wide ODBC calls, going
 * through UTF-32 with the shared text helpers, plus two small ASCII case helpers.
 */
#include "platform/ado/odbc_text.h"

#include <cctype>

#include "platform/basic/text.h"

namespace vz::ado::odbc {

WString Widen(const std::string& s) {
  WString out;
  out.reserve(s.size());
  for (char32_t c : text::ToU32(s)) {
    // For U+1F600, subtracting 0x10000 leaves 0xF600, which gives the high unit 0xD83D and the low
    // unit 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<SQLWCHAR>(0xD800 + (c >> 10)));
      out.push_back(static_cast<SQLWCHAR>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<SQLWCHAR>(c));
    }
  }
  return out;
}

std::string Narrow(const SQLWCHAR* p, std::size_t n) {
  std::u32string u;
  u.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    char32_t c = p[i];
    // A high surrogate joins the next unit only when that unit is a low surrogate.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    u.push_back(c);
  }
  return text::FromU32(u);
}

std::string NarrowZ(const SQLWCHAR* p) {
  std::size_t n = 0;
  while (p[n]) ++n;
  return Narrow(p, n);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && text::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace vz::ado::odbc
