/*
 * UTF-8 text routines with 1-based character positions and case-insensitive search. Next decodes
 * one character and turns each malformed byte into U+FFFD; Len, OffsetOf and CountTo build on it
 * to move between character counts and byte offsets. Searches take a byte-level path when the
 * needle is ASCII and otherwise compare folded UTF-32 copies. FoldCase, and so every
 * case-insensitive comparison, folds only ASCII and the Latin-1 letters. The cp1252 converters
 * share one table for the bytes 0x80 to 0x9F.
 */
#include "platform/basic/text.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/basic/error.h"

namespace vz::text {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Only a to z change; every other byte, including those of multi-byte characters, is returned as
// it is.
unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the character at byte `i` and advances `i` past it. A byte that does not start a
// well-formed sequence stands for one U+FFFD and only that byte is consumed, so ASCII bytes
// are never swallowed by a broken sequence.
char32_t Next(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const std::size_t left = s.size() - i;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  // Lead bytes 0xC0 and 0xC1 would give only overlong forms of ASCII, so two-byte sequences start
  // at 0xC2; e.g. C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
  if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && IsCont(at(1))) {
    const char32_t c = (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
    i += 2;
    return c;
  }
  if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && IsCont(at(1)) && IsCont(at(2))) {
    // E0 needs a second byte of at least A0 to rule out overlong forms, and ED needs one of at
    // most 9F to keep out the surrogates D800 to DFFF.
    const bool ok = (b0 == 0xE0) ? at(1) >= 0xA0 : (b0 == 0xED) ? at(1) <= 0x9F : true;
    if (ok) {
      const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
      i += 3;
      return c;
    }
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && IsCont(at(1)) && IsCont(at(2)) && IsCont(at(3))) {
    // F0 needs at least 90 to rule out overlong forms, and F4 needs at most 8F so the result stays
    // at or below U+10FFFF; F5 and above are never lead bytes.
    const bool ok = (b0 == 0xF0) ? at(1) >= 0x90 : (b0 == 0xF4) ? at(1) <= 0x8F : true;
    if (ok) {
      const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) |
                         (char32_t(at(2) & 0x3F) << 6) | (at(3) & 0x3F);
      i += 4;
      return c;
    }
  }
  ++i;
  return kReplacement;
}


// Byte offset of the character at 0-based position `n` (s.size() when past the end).
std::size_t OffsetOf(std::string_view s, int64_t n) {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    Next(s, i);
    --n;
  }
  return i;
}

// Number of characters in the first `bytes` bytes.
int64_t CountTo(std::string_view s, std::size_t bytes) {
  // bytes should fall on a character start, as the offsets from FindAscii and RFindAscii do, since
  // a found ASCII byte always begins a character.
  const std::string_view head = s.substr(0, bytes);
  return Len(head);
}

// Byte offset of the first case-insensitive match of an ASCII `find` at or after byte
// `from`; npos when none. ASCII bytes never occur inside a multi-byte character and no
// other letter folds onto an ASCII one, so a byte search is exact for any `s`.
std::size_t FindAscii(std::string_view s, std::string_view find, std::size_t from) {
  const std::size_t m = find.size();
  if (m > s.size()) return std::string_view::npos;
  const unsigned char first = AsciiUpper(static_cast<unsigned char>(find[0]));
  // last is the final position where find still fits; a from past it skips the loop and gives
  // npos.
  const std::size_t last = s.size() - m;
  for (std::size_t i = from; i <= last; ++i) {
    if (AsciiUpper(static_cast<unsigned char>(s[i])) != first) continue;
    std::size_t k = 1;
    while (k < m && AsciiUpper(static_cast<unsigned char>(s[i + k])) ==
                        AsciiUpper(static_cast<unsigned char>(find[k]))) {
      ++k;
    }
    if (k == m) return i;
  }
  return std::string_view::npos;
}

std::size_t RFindAscii(std::string_view s, std::string_view find) {
  const std::size_t m = find.size();
  if (m > s.size()) return std::string_view::npos;
  // Counts down from s.size() - m to 0; the i-- > 0 test lets the loop reach 0 without wrapping
  // the unsigned index.
  for (std::size_t i = s.size() - m + 1; i-- > 0;) {
    std::size_t k = 0;
    while (k < m && AsciiUpper(static_cast<unsigned char>(s[i + k])) ==
                        AsciiUpper(static_cast<unsigned char>(find[k]))) {
      ++k;
    }
    if (k == m) return i;
  }
  return std::string_view::npos;
}

// A text decoded for searching: folded characters and the byte offset where each starts
// (with one extra offset for the end).
struct Folded {
  std::u32string chars;
  std::vector<std::size_t> offsets;
};

Folded FoldWithOffsets(std::string_view s) {
  Folded f;
  f.chars.reserve(s.size());
  f.offsets.reserve(s.size() + 1);
  std::size_t i = 0;
  while (i < s.size()) {
    f.offsets.push_back(i);
    f.chars.push_back(FoldCase(Next(s, i)));
  }
  // The extra end offset lets Replace take the byte offset just past a match that ends the text.
  f.offsets.push_back(s.size());
  return f;
}

std::u32string FoldAll(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(FoldCase(Next(s, i)));
  return out;
}

// Maps every character through `map`, copying the bytes of unchanged characters as they are.
template <typename Map>
std::string MapChars(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t c = Next(s, i);
    const char32_t m = map(c);
    // Malformed bytes decode to U+FFFD, which the maps used here leave alone, so they are copied
    // through unchanged rather than replaced.
    if (m == c) {
      out.append(s.substr(start, i - start));
    } else {
      AppendUtf8(out, m);
    }
  }
  return out;
}

// cp1252 bytes 0x80..0x9F; the five undefined bytes keep their C1 control code points.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF have no UTF-8 form and are written as U+FFFD; e.g. 0xE9
  // becomes C3 A9.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int64_t Len(std::string_view s) {
  int64_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    // ASCII bytes skip the decoder; a malformed byte still counts as one character through Next.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else {
      Next(s, i);
    }
    ++n;
  }
  return n;
}

std::string Left(std::string_view s, int64_t n) {
  if (n < 0) RaiseInvalidCall("Left");
  return std::string(s.substr(0, OffsetOf(s, n)));
}

std::string Right(std::string_view s, int64_t n) {
  if (n < 0) RaiseInvalidCall("Right");
  const int64_t len = Len(s);
  // A count at or past the length returns the whole text, which also avoids a negative start.
  if (n >= len) return std::string(s);
  return std::string(s.substr(OffsetOf(s, len - n)));
}

std::string Mid(std::string_view s, int64_t start) {
  if (start < 1) RaiseInvalidCall("Mid");
  // start is 1-based; a start past the end gives "".
  return std::string(s.substr(OffsetOf(s, start - 1)));
}

std::string Mid(std::string_view s, int64_t start, int64_t n) {
  if (start < 1 || n < 0) RaiseInvalidCall("Mid");
  const std::string_view rest = s.substr(OffsetOf(s, start - 1));
  // The count is measured from the start offset, so Mid("Año", 2, 1) gives "ñ", which is two
  // bytes.
  return std::string(rest.substr(0, OffsetOf(rest, n)));
}

std::string Trim(std::string_view s) {
  // Only the blank is trimmed; tabs and line breaks stay.
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return std::string();
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

std::string LTrim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string RTrim(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string UCase(std::string_view s) {
  if (IsAscii(s)) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    return out;
  }
  // U+00FF has no capital within Latin-1, so it maps to U+0178; FoldCase handles ASCII and the
  // other Latin-1 lowercase letters and leaves every other character unchanged.
  return MapChars(s, [](char32_t c) -> char32_t { return c == 0xFF ? char32_t(0x178) : FoldCase(c); });
}

std::string LCase(std::string_view s) {
  auto lower = [](char32_t c) -> char32_t {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x178) return 0xFF;
    return c;
  };
  if (IsAscii(s)) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    return out;
  }
  return MapChars(s, lower);
}

int64_t InStr(std::string_view s, std::string_view find, int64_t start) {
  if (start < 1) RaiseInvalidCall("InStr");
  // An empty find matches at start while start is at most one past the last character: in "abc",
  // start 4 gives 4 and start 5 gives 0.
  if (find.empty()) return start <= Len(s) + 1 ? start : 0;
  if (IsAscii(find)) {
    const bool asciiText = IsAscii(s);
    // In all-ASCII text bytes and characters coincide, so start converts directly and is clamped
    // to s.size(); otherwise OffsetOf walks to it.
    const std::size_t from = asciiText ? static_cast<std::size_t>(std::min<int64_t>(start - 1, int64_t(s.size())))
                                       : OffsetOf(s, start - 1);
    const std::size_t at = FindAscii(s, find, from);
    if (at == std::string_view::npos) return 0;
    // Example: searching "Año abc" for "B" from 1 matches at byte 6; CountTo gives 5 characters
    // before it, so the result is 6.
    return (asciiText ? int64_t(at) : CountTo(s, at)) + 1;
  }
  const std::u32string hay = FoldAll(s);
  const std::u32string needle = FoldAll(find);
  // Positions here are characters of the folded copy, so no byte conversion is needed; a start
  // beyond one past the end gives 0.
  if (start - 1 > int64_t(hay.size())) return 0;
  const std::size_t at = hay.find(needle, static_cast<std::size_t>(start - 1));
  return at == std::u32string::npos ? 0 : int64_t(at) + 1;
}

int64_t InStrRev(std::string_view s, std::string_view find) {
  if (find.empty()) return Len(s);
  if (IsAscii(find)) {
    const std::size_t at = RFindAscii(s, find);
    if (at == std::string_view::npos) return 0;
    return CountTo(s, at) + 1;
  }
  const std::u32string hay = FoldAll(s);
  const std::size_t at = hay.rfind(FoldAll(find));
  return at == std::u32string::npos ? 0 : int64_t(at) + 1;
}

bool Contains(std::string_view s, std::string_view find) {
  if (find.empty()) return true;
  if (IsAscii(find)) return FindAscii(s, find, 0) != std::string_view::npos;
  return FoldAll(s).find(FoldAll(find)) != std::u32string::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    // Otherwise one character is decoded and folded on each side, so a byte of one text is never
    // matched against part of a character in the other.
    if (ca < 0x80 && cb < 0x80) {
      if (AsciiUpper(ca) != AsciiUpper(cb)) return false;
      ++i;
      ++j;
    } else if (FoldCase(Next(a, i)) != FoldCase(Next(b, j))) {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

std::string Replace(std::string_view s, std::string_view find, std::string_view repl) {
  if (find.empty() || s.empty()) return std::string(s);
  std::string out;
  if (IsAscii(find)) {
    // Matches do not overlap: each search starts just past the last match, so replacing "aa" in
    // "aaa" changes only the first two characters and leaves "a".
    std::size_t at = FindAscii(s, find, 0);
    if (at == std::string_view::npos) return std::string(s);
    out.reserve(s.size());
    std::size_t from = 0;
    while (at != std::string_view::npos) {
      out.append(s.substr(from, at - from));
      out.append(repl);
      from = at + find.size();
      at = FindAscii(s, find, from);
    }
    out.append(s.substr(from));
    return out;
  }
  const Folded hay = FoldWithOffsets(s);
  const std::u32string needle = FoldAll(find);
  std::size_t at = hay.chars.find(needle);
  if (at == std::u32string::npos) return std::string(s);
  out.reserve(s.size());
  std::size_t from = 0;  // in characters
  while (at != std::u32string::npos) {
    // at and from count characters of the folded copy; offsets turns them back into byte positions
    // in s, so the text between matches keeps its original bytes.
    out.append(s.substr(hay.offsets[from], hay.offsets[at] - hay.offsets[from]));
    out.append(repl);
    from = at + needle.size();
    at = hay.chars.find(needle, from);
  }
  out.append(s.substr(hay.offsets[from]));
  return out;
}

std::string OneLine(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      // CR LF counts as one break, while a lone CR or LF counts as one each: "a\r\nb\nc" gives "a
      // | b | c".
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += " | ";
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string ReplaceExact(std::string_view s, std::string_view find, std::string_view repl) {
  if (find.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t from = 0;
  for (std::size_t at = s.find(find); at != std::string_view::npos; at = s.find(find, from)) {
    out.append(s.substr(from, at - from));
    out.append(repl);
    from = at + find.size();
  }
  out.append(s.substr(from));
  return out;
}

std::string QuoteSql(std::string_view s) { return ReplaceExact(s, "'", "''"); }

char32_t FoldCase(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  // U+00F7 is skipped; the other Latin-1 lowercase letters, U+00E0 to U+00FE, map to their
  // capitals 0x20 below.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}

std::u32string ToU32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(Next(s, i));
  return out;
}

std::string FromU32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

std::string ToCp1252(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t c = Next(utf8, i);
    // ASCII and U+00A0 to U+00FF keep their values as single bytes; only the range 0x80 to 0x9F
    // needs the table.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    const auto* hit = std::find(kCp1252High.begin(), kCp1252High.end(), static_cast<char16_t>(c));
    // The c <= 0xFFFF test stops a code point above U+FFFF, truncated by the char16_t cast, from
    // matching a table entry; anything unmatched becomes '?'.
    if (c <= 0xFFFF && hit != kCp1252High.end()) {
      out += static_cast<char>(0x80 + (hit - kCp1252High.begin()));
    } else {
      out += '?';
    }
  }
  return out;
}

std::string FromCp1252(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      AppendUtf8(out, kCp1252High[b - 0x80]);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

}  // namespace vz::text
