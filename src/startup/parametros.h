// Reading the start-up parameter text: "@Key=value; @Other=value;".
//
// A key matches only as a whole key: its text (ignoring case) followed, after optional
// blanks, by "=". So "@Usuario" does not match inside "@UsuarioLogeado". The first such
// occurrence wins. The value is the text after that "=" up to the next ";" (the rest of the
// text when no ";" follows), trimmed of blanks; an "=" inside the value is kept, so a
// password or a file path holding one arrives as typed. A value cannot hold ";".
#pragma once

#include <optional>
#include <string>

namespace vz {

// The value of `key` in `text`, or nullopt when the key does not occur.
std::optional<std::string> ExtraeParametro(const std::string& text, const std::string& key);

// The server name kept in gServidor: what follows the first "/" (when there is one), then
// what precedes the first ":" of that. "abc/def:123" -> "def"; "host:1433" -> "host".
std::string ExtraeServidor(const std::string& text);

}  // namespace vz
