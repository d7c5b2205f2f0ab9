// The runtime's text rules on UTF-8 strings.
//
// Positions and lengths count characters (Unicode code points), 1-based as the
// runtime counts them. Comparisons "ignoring case" fold ASCII and Latin-1 letters
// (a/A, n-tilde/N-tilde, accented vowels); other characters compare as they are.
// Trim, LTrim and RTrim remove blanks (character 32) only.
//
// Argument errors follow the runtime: a negative length or a start below 1 is error 5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vz::text {

// Number of characters.
int64_t Len(std::string_view s);

std::string Left(std::string_view s, int64_t n);   // n < 0: error 5
std::string Right(std::string_view s, int64_t n);  // n < 0: error 5
// Mid(s, start): from start to the end; Mid(s, start, n): at most n characters.
// start < 1 or n < 0: error 5. start past the end gives "".
std::string Mid(std::string_view s, int64_t start);
std::string Mid(std::string_view s, int64_t start, int64_t n);

std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);

// ASCII and Latin-1 letters. y-diaeresis (U+00FF) has its capital outside Latin-1
// (U+0178): UCase and LCase convert that pair, FoldCase leaves both as they are.
std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

// Case-insensitive search. Returns the 1-based character position of the first
// occurrence at or after `start`, 0 when not found. An empty `find` returns `start`
// (when start <= Len(s) + 1), like the runtime. start < 1: error 5.
int64_t InStr(std::string_view s, std::string_view find, int64_t start = 1);
// Case-insensitive search of the last occurrence; 0 when not found. An empty `find`
// gives Len(s).
int64_t InStrRev(std::string_view s, std::string_view find);
// True when `find` occurs in `s`, ignoring case.
bool Contains(std::string_view s, std::string_view find);
// Case-insensitive whole-text equality.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Replaces every occurrence of `find` (ignoring case) by `repl`, scanning left to right
// without rescanning inserted text. An empty `find` returns `s` unchanged.
std::string Replace(std::string_view s, std::string_view find, std::string_view repl);

// Case-sensitive replace-all (for escaping such as doubling quotes).
std::string ReplaceExact(std::string_view s, std::string_view find, std::string_view repl);

// One line of text: each line break (CR LF, CR or LF) becomes " | ". Log entries and
// console messages are made one line this way, so a text cannot add lines of its own.
std::string OneLine(std::string_view s);

// Doubles every single quote: the safe form of a value inside an SQL literal.
std::string QuoteSql(std::string_view s);

// Character helpers used by the lookups and the engines.
char32_t FoldCase(char32_t c);            // to upper case for ASCII and Latin-1 letters
std::u32string ToU32(std::string_view s); // invalid bytes decode as U+FFFD
std::string FromU32(std::u32string_view s);
// Appends one code point as UTF-8; surrogates and values beyond U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

// Windows-1252 for the fixed-width files the system calls ANSI. Characters that the
// code page cannot hold become "?".
std::string ToCp1252(std::string_view utf8);
std::string FromCp1252(std::string_view bytes);

}  // namespace vz::text
