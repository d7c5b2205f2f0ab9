// Turning the quoted literals of a statement into bound parameters.
//
// LiftLiterals rewrites a data statement (SELECT, INSERT, UPDATE, DELETE, WITH) so that
// each single-quoted literal standing where a value goes becomes "?" in `shape`, its text
// in `params`: statements that differ only in those values then share one prepared
// statement, and values reach the engine intact. A literal in a name's place (a column
// alias after a name, ")" or AS; a collation after COLLATE) stays text. False (keep the
// text as it is) for other statements, a text with comments, "?" parameters of its own or
// an unclosed literal, more than 100 literals, or no literal to lift.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/basic/variant.h"

namespace vz::ado {

bool LiftLiterals(const std::string& sql, std::string& shape, std::vector<Variant>& params);

// True when the text, after leading blanks, starts with one of `words` (a null-ended
// list) as a whole word, ignoring case.
bool StartsWithKeyword(std::string_view sql, const char* const* words);

}  // namespace vz::ado
