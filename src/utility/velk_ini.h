// VelkIni: the workstation's INI files.
//
// File format: lines "[section]" and "key=value"; blank lines and lines whose first
// non-blank character is ";" or "#" are comments; other lines are ignored. Section and
// key names are compared ignoring letter case (ASCII and Latin-1 letters); spaces and
// tabs around names and values do not count. Lines end in LF or CR LF. The file is read
// as UTF-8 (a leading byte-order mark is skipped), or as Windows-1252 when it is not
// valid UTF-8. A section may appear more than once; its lines are read in file order and
// the first matching key wins. There are no quotes, escapes or inline comments.
//
// A file name that is not an absolute path (os::IsAbsolutePath: "/..." on Linux, "C:\...",
// "\\server\..." or "\..." on Windows) is a name in the program folder (ProgramFolder()).
//
// LeerIni returns the value, trimmed (possibly ""), or `defaultValue` unchanged when the
// file cannot be read or holds no such section or key. It never raises.
// EscribirIni sets one key: it rewrites the key's first line in the section, or adds
// the key at the end of the section's first occurrence, or adds the section at the end
// of the file; the file is written in UTF-8 with CR LF line ends. It returns false,
// without raising, when the file cannot be written or a name or value holds a line break,
// or a section name holds "]" or a key "=".
#pragma once

#include <string>

namespace vz {

class VelkIni {
 public:
  std::string LeerIni(const std::string& file, const std::string& section, const std::string& key,
                      const std::string& defaultValue) const;
  bool EscribirIni(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& value) const;
};

// Where VelkIni looks for `file`.
std::string IniPath(const std::string& file);

// The object that module-level code shares, created on first use.
VelkIni& SharedVelkIni();

}  // namespace vz
