/*
 * Parses the start-up parameter text by locating each key and checking what follows it, and
 * reduces server strings to a bare host name.
 */
#include "startup/parametros.h"

#include "platform/basic/text.h"

namespace vz {

std::optional<std::string> ExtraeParametro(const std::string& text, const std::string& key) {
  const int64_t keyLen = text::Len(key);
  int64_t from = 1;
  while (true) {
    const int64_t pos = text::InStr(text, key, from);
    if (pos == 0) return std::nullopt;
    const int64_t afterKey = pos + keyLen;
    const std::string head = text::LTrim(text::Mid(text, afterKey));
    if (!head.empty() && head[0] == '=') {
      const std::string value = head.substr(1);
      const int64_t semi = text::InStr(value, ";");
      // Left takes the semi - 1 characters before the ";": "@Menu= A=B ; x" gives "A=B".
      return text::Trim(semi == 0 ? value : text::Left(value, semi - 1));
    }
    // A hit not followed by "=" resumes one character later: in "@UsuarioLogeado=x;@Usuario=y",
    // "@Usuario" first matches at 1, fails, and then matches the second key.
    from = pos + 1;
  }
}

std::string ExtraeServidor(const std::string& value) {
  std::string s = value;
  if (const int64_t slash = text::InStr(s, "/"); slash > 0) s = text::Mid(s, slash + 1);
  if (const int64_t colon = text::InStr(s, ":"); colon > 0) s = text::Left(s, colon - 1);
  return s;
}

}  // namespace vz
