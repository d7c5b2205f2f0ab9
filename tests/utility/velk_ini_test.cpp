// VelkIni on real files in a temp program folder.
#include "utility/velk_ini.h"

#include <gtest/gtest.h>

#include "platform/basic/text.h"
#include "support/fixtures.h"
#include "support/process_scopes.h"

namespace vz {
namespace {

// The sample covers comments starting with ";" and "#", a key before any section, blanks around
// names and values, a line without "=", an empty value, a value that contains "=", and the same
// section appearing twice in a different letter case.
const char* const kIni =
    "; estaciones de trabajo\n"
    "Huerfana=antes de toda seccion\n"
    "# otro comentario\n"
    "[PC07|OPERADOR1]\n"
    "FlatToolbars = 0 \n"
    "  Nombre=  Juan Pérez  \n"
    "linea sin igual\n"
    "\n"
    "[Comentada]\n"
    "; FlatToolbars=9\n"
    "#Clave=x\n"
    "[  Otra  ]\n"
    "FlatToolbars=5\n"
    "Vacío=\n"
    "Igual=a=b\n"
    "[pc07|operador1]\n"
    "Extra=dup\n"
    "FlatToolbars=7\n";

// Relative file names are looked up in the program folder, which each test sets to its temp
// folder.
class VelkIniTest : public testing::Test {
 protected:
  VelkIniTest() : folder_(dir_.Path()) {}

  test::TempDir dir_;
  test::ProgramFolderScope folder_;
  VelkIni ini_;
};

// Section and key names match without case and with edge blanks trimmed, and values are trimmed.
// The first match in file order wins even when the section appears again, yet a key found only in
// the later occurrence is still read. Commented keys, keys before any section and lines without
// "=" never match.
TEST_F(VelkIniTest, ReadsValuesIgnoringCaseWithDefaultsForWhatIsMissing) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"CN000pr.INI", "PC07|OPERADOR1", "FlatToolbars", "0"},
      {"CN000pr.INI", "pc07|operador1", "FLATTOOLBARS", "0"},  // first match wins
      {"CN000pr.INI", "PC07|OPERADOR1", "Nombre", "Juan Pérez"},
      {"CN000pr.INI", "PC07|OPERADOR1", "Extra", "dup"},  // the section's second occurrence
      {"CN000pr.INI", "otra", "flattoolbars", "5"},
      {"CN000pr.INI", "OTRA", "VACÍO", ""},  // present and empty: not the default
      {"CN000pr.INI", "Otra", "Igual", "a=b"},
      {"CN000pr.INI", "Comentada", "FlatToolbars", "def"},
      {"CN000pr.INI", "Comentada", "#Clave", "def"},
      {"CN000pr.INI", "Comentada", "Clave", "def"},
      {"CN000pr.INI", "PC07|OPERADOR1", "Falta", "def"},
      {"CN000pr.INI", "PC08|OPERADOR1", "FlatToolbars", "def"},
      {"CN000pr.INI", "", "Huerfana", "def"},
      {"CN000pr.INI", "PC07|OPERADOR1", "linea sin igual", "def"},
      {"no-existe.INI", "PC07|OPERADOR1", "FlatToolbars", "def"},
  };
  const std::string lf = kIni;
  // The same cases run on an LF file and on a CRLF file that starts with a three-byte prefix, so
  // neither the line ending nor that prefix may change any result.
  const std::string crlf = "\xEF\xBB\xBF" + text::ReplaceExact(lf, "\n", "\r\n");
  for (const std::string& content : {lf, crlf}) {
    test::WriteFile(dir_.File("CN000pr.INI"), content);
    for (const Case& c : cases) {
      EXPECT_EQ(ini_.LeerIni(c.file, c.section, c.key, "def"), c.expected)
          << c.file << " [" << c.section << "] " << c.key << (content == lf ? " LF" : " CRLF");
    }
  }
}

// An absolute path is read as given even while the program folder does not exist, but a relative
// one is looked up in that folder. A path that names a folder gives the default.
TEST_F(VelkIniTest, AbsolutePathsAndFoldersThatAreNoFile) {
  test::WriteFile(dir_.File("a.ini"), "[S]\nK=v\n");
  {
    test::ProgramFolderScope elsewhere("/nonexistent-folder");
    EXPECT_EQ(ini_.LeerIni(dir_.File("a.ini"), "s", "k", "d"), "v");
    EXPECT_EQ(ini_.LeerIni("a.ini", "s", "k", "d"), "d");
  }
  EXPECT_EQ(IniPath("a.ini"), dir_.File("a.ini"));
  EXPECT_EQ(ini_.LeerIni(dir_.Path(), "s", "k", "d"), "d");
}

// The file uses single bytes. The section must still match the UTF-8 name AÑOS without case, and
// the value comes back as UTF-8.
TEST_F(VelkIniTest, ReadsWindows1252Files) {
  test::WriteFile(dir_.File("ansi.ini"), "[A\xF1os]\r\nClave=\xE1rbol\r\n");
  EXPECT_EQ(ini_.LeerIni("ansi.ini", "AÑOS", "clave", "d"), "árbol");
}

// A new file is written with CRLF endings. On an existing file, an existing key's line is
// rewritten in place with the caller's spelling and a trimmed value. A new key goes after the
// section's last key and before the blank line. A new section is added at the end after a blank
// line. Every line comes out with CRLF.
TEST_F(VelkIniTest, EscribirIniSetsOneKey) {
  ASSERT_TRUE(ini_.EscribirIni("w.ini", "PC1|ANA", "FlatToolbars", "0"));
  EXPECT_EQ(test::ReadFile(dir_.File("w.ini")), "[PC1|ANA]\r\nFlatToolbars=0\r\n");

  test::WriteFile(dir_.File("w.ini"), "; c\n[S1]\nA=1\nB=2\n\n[S2]\nC=3\n");
  ASSERT_TRUE(ini_.EscribirIni("w.ini", "s1", "b", " 20 "));  // rewrites the line
  ASSERT_TRUE(ini_.EscribirIni("w.ini", "S1", "D", "4"));     // joins the section
  ASSERT_TRUE(ini_.EscribirIni("w.ini", "S3", "E", "5"));     // new section at the end
  EXPECT_EQ(test::ReadFile(dir_.File("w.ini")),
            "; c\r\n[S1]\r\nA=1\r\nb=20\r\nD=4\r\n\r\n[S2]\r\nC=3\r\n\r\n[S3]\r\nE=5\r\n");
  EXPECT_EQ(ini_.LeerIni("w.ini", "S1", "B", "d"), "20");
  EXPECT_EQ(ini_.LeerIni("w.ini", "S1", "D", "d"), "4");
  EXPECT_EQ(ini_.LeerIni("w.ini", "S2", "C", "d"), "3");
  EXPECT_EQ(ini_.LeerIni("w.ini", "S3", "E", "d"), "5");
}

// False is returned for a value containing a line break, a section containing "]", a key
// containing "=", a blank key, or a file inside a folder that does not exist.
TEST_F(VelkIniTest, EscribirIniRefusesWhatCannotBeStored) {
  EXPECT_FALSE(ini_.EscribirIni("w.ini", "S", "K", "a\nb"));
  EXPECT_FALSE(ini_.EscribirIni("w.ini", "S]", "K", "v"));
  EXPECT_FALSE(ini_.EscribirIni("w.ini", "S", "K=", "v"));
  EXPECT_FALSE(ini_.EscribirIni("w.ini", "S", " ", "v"));
  EXPECT_FALSE(ini_.EscribirIni(dir_.File("no-existe/w.ini"), "S", "K", "v"));
}

}  // namespace
}  // namespace vz
