// Driver texts scrubbed of the password before they reach a message or a log.
#include "platform/ado/odbc_diagnostics.h"

#include <gtest/gtest.h>

namespace vz::ado::odbc {
namespace {

TEST(Scrub, ThePasswordNeverSurvives) {
  struct Case {
    const char* text;
    const char* secret;
    const char* scrubbed;
  };
  const Case cases[] = {
      {"login failed for password 's3cret!'", "s3cret!", "login failed for password '****'"},
      {"DSN=x;UID=u;PWD={a;b}}c};", "a;b}c", "DSN=x;UID=u;PWD=****;"},
      {"bad PWD=zz; here", "other", "bad PWD=****; here"},
      // Short passwords: every standalone occurrence, none inside words.
      {"password 'ab' rejected (ab)", "ab", "password '****' rejected (****)"},
      {"about the abbey: ab", "ab", "about the abbey: ****"},
      {"x=7; 7 and 77", "7", "x=****; **** and 77"},
      {"clave: ñ, cañón", "\xC3\xB1", "clave: ****, cañón"},
  };
  for (const Case& c : cases) EXPECT_EQ(Scrub(c.text, c.secret), c.scrubbed) << c.text;
}

}  // namespace
}  // namespace vz::ado::odbc
