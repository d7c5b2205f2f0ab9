/*
 * Reads and rewrites simple INI files by splitting them into lines and classifying each line as a
 * section header, a key entry or anything else. LeerIni scans for the first matching entry in any
 * section of that name and falls back to the default on any problem. EscribirIni edits the parsed
 * lines, either replacing the first matching entry or inserting a new one. It then writes the
 * whole file back with CR LF line ends through ReplaceFile. Relative file names resolve against
 * the program folder.
 */
#include "utility/velk_ini.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/basic/file_replace.h"
#include "platform/basic/new_file.h"
#include "platform/basic/os.h"
#include "platform/basic/process.h"
#include "platform/basic/text.h"
#include "utility/velk_util.h"

namespace vz {

namespace {

// Checks only lead bytes and the count of continuation bytes; C0, C1, F5 and above, and a stray
// continuation byte all fail.
bool IsValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // A sequence that runs past the end of the text fails.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string TrimSpace(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The file's lines as UTF-8 without their line ends; nullopt when it cannot be read.
std::vector<std::string> SplitLines(std::string content) {
  // A UTF-8 byte-order mark is dropped, and text that is not valid UTF-8 is taken as Windows-1252
  // and converted.
  if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
  if (!IsValidUtf8(content)) content = text::FromCp1252(content);
  std::vector<std::string> lines;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    // Removing a trailing CR lets CR LF and LF files split the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A read that fails midway counts as unreadable, like a missing file.
  if (file.bad()) return std::nullopt;
  return SplitLines(std::move(content));
}

enum class LineKind { kOther, kSection, kEntry };

struct ParsedLine {
  LineKind kind = LineKind::kOther;
  std::string name;   // section or key
  std::string value;  // entries
};

ParsedLine Parse(const std::string& raw) {
  ParsedLine p;
  const std::string line = TrimSpace(raw);
  // Blank lines and lines starting with ";" or "#" after trimming are kOther.
  if (line.empty() || line[0] == ';' || line[0] == '#') return p;
  if (line[0] == '[') {
    const auto close = line.find(']');
    // A "[" with no "]" is not a section and does not change the current one.
    if (close == std::string::npos) return p;
    p.kind = LineKind::kSection;
    p.name = TrimSpace(line.substr(1, close - 1));
    return p;
  }
  // The first "=" splits key and value, so "a=b=c" gives key "a" and value "b=c".
  const auto equals = line.find('=');
  if (equals == std::string::npos) return p;
  p.kind = LineKind::kEntry;
  p.name = TrimSpace(line.substr(0, equals));
  p.value = TrimSpace(line.substr(equals + 1));
  return p;
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::string IniPath(const std::string& file) {
  if (os::IsAbsolutePath(file)) return file;
  // Absolute names are used as given; a relative "x.ini" becomes the program folder with its
  // separator plus "x.ini".
  return SharedVelkUtil().AgregarBarra(ProgramFolder()) + file;
}

std::string VelkIni::LeerIni(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& defaultValue) const {
  try {
    const auto lines = ReadLines(IniPath(file));
    if (!lines) return defaultValue;
    const std::string wantedSection = TrimSpace(section);
    const std::string wantedKey = TrimSpace(key);
    bool inSection = false;
    for (const std::string& raw : *lines) {
      const ParsedLine p = Parse(raw);
      if (p.kind == LineKind::kSection) {
        // Each header resets the flag, so a section name repeated later in the file is searched
        // again.
        inSection = text::EqualsNoCase(p.name, wantedSection);
      } else if (p.kind == LineKind::kEntry && inSection && text::EqualsNoCase(p.name, wantedKey)) {
        // Keys match ignoring case, and the first match wins.
        return p.value;
      }
    }
  } catch (...) {
    // An unreadable file reads as a missing one.
  }
  return defaultValue;
}

bool VelkIni::EscribirIni(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value) const {
  const std::string wantedSection = TrimSpace(section);
  const std::string wantedKey = TrimSpace(key);
  // Rejected input would break the line structure: a line break would split the entry, "]" would
  // end the header early, "=" in the key would move the split, and an empty key would not parse
  // back.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      wantedSection.find(']') != std::string::npos || wantedKey.find('=') != std::string::npos ||
      wantedKey.empty()) {
    return false;
  }
  try {
    const std::string path = IniPath(file);
    // The file is rewritten whole: read from itself, never through a link at its name.
    std::string content;
    std::string why;
    // A failed read returns false before anything is written.
    if (!ReadOwnFile(path, content, why)) return false;
    std::vector<std::string> lines = SplitLines(std::move(content));
    const std::string entry = wantedKey + "=" + TrimSpace(value);

    bool inSection = false;
    bool done = false;
    // Only the first matching entry is replaced; later duplicates stay.
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
      const ParsedLine p = Parse(lines[i]);
      if (p.kind == LineKind::kSection) {
        inSection = text::EqualsNoCase(p.name, wantedSection);
      } else if (inSection && p.kind == LineKind::kEntry && text::EqualsNoCase(p.name, wantedKey)) {
        lines[i] = entry;
        done = true;
      }
    }
    if (!done) {
      // The key goes after the last non-blank line of the section's first occurrence.
      std::optional<std::size_t> start;
      std::size_t end = lines.size();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine p = Parse(lines[i]);
        if (p.kind != LineKind::kSection) continue;
        if (start) {
          end = i;
          break;
        }
        if (text::EqualsNoCase(p.name, wantedSection)) start = i;
      }
      if (start) {
        std::size_t at = end;
        while (at > *start + 1 && TrimSpace(lines[at - 1]).empty()) --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
      } else {
        // A blank line separates the new section from earlier content, unless the file is empty or
        // already ends blank.
        if (!lines.empty() && !TrimSpace(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + wantedSection + "]");
        lines.push_back(entry);
      }
    }

    std::string out;
    // Every line gets CR LF, the last included; the byte-order mark and any Windows-1252 encoding
    // are not written back, so the file is saved as UTF-8.
    for (const std::string& line : lines) out += line + "\r\n";
    // An empty result from ReplaceFile means success, giving true.
    return !ReplaceFile(path, out, path);
  } catch (...) {
    // Any exception during the rewrite reports false.
    return false;
  }
}

// One shared instance, built on first use.
VelkIni& SharedVelkIni() {
  static VelkIni shared;
  return shared;
}

}  // namespace vz
