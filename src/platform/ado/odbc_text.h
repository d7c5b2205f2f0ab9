// Text at the ODBC calls (internal to the ODBC engine): UTF-8 on our side, UTF-16 at the
// wide ODBC calls. Characters beyond U+FFFF travel as surrogate pairs; a lone surrogate
// becomes U+FFFD.
#pragma once

#include "platform/ado/odbc_api.h"

#include <string>

namespace vz::ado::odbc {

using WString = std::basic_string<SQLWCHAR>;

WString Widen(const std::string& s);
std::string Narrow(const SQLWCHAR* p, std::size_t n);
// A zero-terminated UTF-16 text.
std::string NarrowZ(const SQLWCHAR* p);

bool StartsWithNoCase(const std::string& s, const std::string& prefix);
// ASCII lower case.
std::string Lower(std::string s);

}  // namespace vz::ado::odbc
