// The per-row report and the run's figures.
#include "app/run_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace vz {
namespace {

TransferResult Result(TransferOutcome outcome, const std::string& codigoDestino, const std::string& mensaje = "") {
  TransferResult r;
  r.outcome = outcome;
  r.codigoDestino = codigoDestino;
  r.mensaje = mensaje;
  return r;
}

// Each pair is an input and the CSV field expected for it. Empty and plain text stay bare. A
// comma, a double quote, CR/LF or a leading or trailing blank wraps the value in quotes and
// doubles inner quotes, so Pide factura "A" becomes "Pide factura ""A""". A value that starts with
// =, +, -, @, tab or CR gets an apostrophe in front and is quoted. An = later in the value, as in
// a=1, is left alone.
TEST(CsvReportTest, QuotesOnlyWhatNeedsIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"000001", "000001"},
      {"00'777", "00'777"},
      {"Error -2147217873: bloqueado, ver legajo", "\"Error -2147217873: bloqueado, ver legajo\""},
      {"Pide factura \"A\"", "\"Pide factura \"\"A\"\"\""},
      {"línea 1\r\nlínea 2", "\"línea 1\r\nlínea 2\""},
      {" 0001 ", "\" 0001 \""},
      // What a spreadsheet would run as a formula shows as text.
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+1+cmd|' /C calc'!A0", "\"'+1+cmd|' /C calc'!A0\""},
      {"-2+3", "\"'-2+3\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\t=1", "\"'\t=1\""},
      {"\r=1", "\"'\r=1\""},
      {"a=1", "a=1"},
  };
  // The input is streamed into the failure message, so a failing case names its own value.
  for (const auto& [value, expected] : cases) EXPECT_EQ(CsvReport::Field(value), expected) << value;
}

// The report goes through FILE.partial, each row handed over as it is done, and replaces
// FILE only when closed.
TEST(CsvReportTest, IsWrittenBesideAndPutInPlaceWhenClosed) {
  test::TempDir dir;
  const std::string path = dir.File("informe.csv");
  // A report from an earlier run sits at the target path, and it must survive untouched until
  // Close.
  test::WriteFile(path, "informe de ayer\r\n");
  CsvReport report;
  ASSERT_TRUE(report.Open(path)) << report.Error();
  // Right after the first Row, the partial file already holds the header and that row. Rows
  // therefore reach the file one by one rather than only at Close.
  report.Row("clientes", "000001", Result(TransferOutcome::Inserted, "000001"));
  EXPECT_EQ(test::ReadFile(path + ".partial"),
            "tabla,codigo,codigo_destino,resultado,mensaje\r\nclientes,000001,000001,nuevo,\r\n");
  // A NotTried row with no target code gives an empty codigo_destino field and the result word
  // no_intentado. Its message needs no quoting.
  report.Row("clientes", "000002", Result(TransferOutcome::NotTried, "", "ejecución interrumpida (SIGTERM)"));
  // Until Close, the target still shows the earlier report.
  EXPECT_EQ(test::ReadFile(path), "informe de ayer\r\n");
  ASSERT_TRUE(report.Close()) << report.Error();
  EXPECT_EQ(test::ReadFile(path),
            "tabla,codigo,codigo_destino,resultado,mensaje\r\nclientes,000001,000001,nuevo,\r\n"
            "clientes,000002,,no_intentado,ejecución interrumpida (SIGTERM)\r\n");
  // Close moves the partial file onto the target, so no partial file is left beside it.
  EXPECT_FALSE(std::filesystem::exists(path + ".partial"));

  std::string why;
  // The directory "no" does not exist inside the temporary directory, so CheckPath fails and puts
  // the reason into why.
  EXPECT_FALSE(CsvReport::CheckPath(dir.File("no/informe.csv"), why));
  EXPECT_NE(why.find("no se pudo crear el informe"), std::string::npos) << why;
}

TEST(RunSummaryTest, AStoppedRunCountsTheRowsNotTriedAndSaysWhy) {
  RunSummary summary;
  summary.OnTableStart("clientes");
  summary.OnRow("clientes", "1", Result(TransferOutcome::Inserted, "1"));
  summary.OnRow("clientes", "2", Result(TransferOutcome::Failed, "2", "Error -2147217871: espera agotada"));
  // A NotTried row counts as read and also under no intentados. Its empty target code takes part
  // in no shared-code check.
  summary.OnRow("clientes", "3", Result(TransferOutcome::NotTried, ""));
  summary.OnTableEnd("clientes");
  summary.OnTableStart("proveedores");
  summary.OnRow("proveedores", "P1", Result(TransferOutcome::NotTried, ""));
  summary.OnTableEnd("proveedores");
  // NoIntentados adds across tables, one in clientes and one in proveedores, while Fallidos counts
  // only the Failed row.
  EXPECT_EQ(summary.NoIntentados(), 2);
  EXPECT_EQ(summary.Fallidos(), 1);
  std::ostringstream out;
  // The 1.5 seconds passed here print with a decimal comma as "1,50 s" on the total line, followed
  // by the stop reason.
  summary.Print(out, false, 1.5, "ejecución interrumpida (SIGINT)");
  const std::string text = out.str();
  EXPECT_NE(text.find("clientes: leídos 3, nuevos 1, actualizados 0, sin cambios 0, no encontrados 0, fallidos 1, "
                      "no intentados 1; "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\ntotal: leídos 4, nuevos 1, actualizados 0, sin cambios 0, no encontrados 0, fallidos 1, "
                      "no intentados 2; 1,50 s; ejecución interrumpida (SIGINT)\n"),
            std::string::npos)
      << text;

  // A run that went through keeps the usual line.
  RunSummary whole;
  // No OnTableStart or OnTableEnd wraps this row. The table line still appears, but with 0,00 s,
  // while the total shows the 0.25 given to Print. Without NotTried rows the no intentados figure
  // is left out.
  whole.OnRow("clientes", "1", Result(TransferOutcome::Unchanged, "1"));
  std::ostringstream plain;
  whole.Print(plain, false, 0.25);
  EXPECT_EQ(plain.str(), "clientes: leídos 1, nuevos 0, actualizados 0, sin cambios 1, no encontrados 0, fallidos 0; "
                         "0,00 s\ntotal: leídos 1, nuevos 0, actualizados 0, sin cambios 1, no encontrados 0, "
                         "fallidos 0; 0,25 s\n");
}

// Rows written to a target code that an earlier row of the same table reached: the report
// line names the earlier source codes, the summary names the shared codes. Failed rows and
// another table do not count.
TEST(RunSummaryTest, CodesThatMeetInOneTargetRecordAreNamed) {
  test::TempDir dir;
  const std::string path = dir.File("informe.csv");
  CsvReport report;
  ASSERT_TRUE(report.Open(path)) << report.Error();
  // Given the report, the summary writes each row it receives through the report. For a target
  // code already reached, it also fills in the message.
  RunSummary summary(&report);
  summary.OnTableStart("clientes");
  summary.OnRow("clientes", "004512", Result(TransferOutcome::Inserted, "4512"));
  summary.OnRow("clientes", "000012", Result(TransferOutcome::Inserted, "0012"));
  // This Updated row reaches 4512, which 004512 reached first, so its message names 004512 as the
  // earlier source.
  summary.OnRow("clientes", "994512", Result(TransferOutcome::Updated, "4512"));
  // A Failed row keeps its own message, gets no note and is not added to the codes listed for
  // 4512.
  summary.OnRow("clientes", "884512", Result(TransferOutcome::Failed, "4512", "Error 5: x"));
  // An Unchanged row counts as written. Its note names both earlier sources, separated by a comma,
  // and that comma makes the whole field quoted.
  summary.OnRow("clientes", "774512", Result(TransferOutcome::Unchanged, "4512"));
  summary.OnTableEnd("clientes");
  summary.OnTableStart("proveedores");
  // The same target code in another table starts afresh, because shared codes are kept per table.
  summary.OnRow("proveedores", "P4512", Result(TransferOutcome::Inserted, "4512"));
  summary.OnTableEnd("proveedores");
  ASSERT_TRUE(report.Close()) << report.Error();

  ASSERT_EQ(summary.Tables()[0].compartidos.size(), 1u);
  EXPECT_EQ(summary.Tables()[0].compartidos[0].codigoDestino, "4512");
  // codigos lists the sources in the order they arrived, including the first one.
  EXPECT_EQ(summary.Tables()[0].compartidos[0].codigos, (std::vector<std::string>{"004512", "994512", "774512"}));
  EXPECT_TRUE(summary.Tables()[1].compartidos.empty());
  EXPECT_EQ(test::ReadFile(path),
            "tabla,codigo,codigo_destino,resultado,mensaje\r\n"
            "clientes,004512,4512,nuevo,\r\n"
            "clientes,000012,0012,nuevo,\r\n"
            "clientes,994512,4512,actualizado,código de destino 4512 ya escrito en esta ejecución desde 004512; "
            "queda el de esta fila\r\n"
            "clientes,884512,4512,fallido,Error 5: x\r\n"
            "clientes,774512,4512,sin_cambios,\"código de destino 4512 ya escrito en esta ejecución desde 004512, "
            "994512; queda el de esta fila\"\r\n"
            "proveedores,P4512,4512,nuevo,\r\n");
  std::ostringstream out;
  summary.Print(out, false, 1);
  EXPECT_NE(out.str().find("\nclientes: 1 código de destino recibió más de una fila (queda la última): 4512 (004512, "
                           "994512, 774512)\nproveedores: "),
            std::string::npos)
      << out.str();

  // Many shared codes: the first ten are named.
  RunSummary many;
  // Twenty-four rows map onto i % 12, so each of twelve targets gets two sources, for example 0
  // from 0 and 12, or 9 from 9 and 21. Ten are named and the other two become "y 2 más".
  for (int i = 0; i < 24; ++i) many.OnRow("clientes", std::to_string(i), Result(TransferOutcome::Inserted, std::to_string(i % 12)));
  std::ostringstream text;
  many.Print(text, false, 1);
  EXPECT_NE(text.str().find("clientes: 12 códigos de destino recibieron más de una fila (queda la última): 0 (0, 12); "),
            std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("9 (9, 21); y 2 más\n"), std::string::npos) << text.str();
}

// The table of first source codes through many growths: every target code finds its own
// first source code again, a code met later is told apart from codes that only share a
// beginning or an ending, and empty or long codes go in as any other.
TEST(FirstCodesTest, FindsEveryFirstCodeAfterManyGrowths) {
  // Note(target, source, primero) returns false and keeps source when target is new. When target
  // was seen before, it returns true and puts the first source kept into primero.
  FirstCodes codes;
  std::string primero;
  // Fifty thousand distinct codes make the table grow many times before any lookup is checked.
  for (int i = 0; i < 50000; ++i) {
    ASSERT_FALSE(codes.Note(std::to_string(i), "S" + std::to_string(i), primero)) << i;
  }
  EXPECT_FALSE(codes.Note("", "vacío", primero));
  const std::string largo(300, 'x');
  EXPECT_FALSE(codes.Note(largo, largo + "y", primero));
  // "1234500" begins like 12345 and ends like 4500, yet it is still a new code.
  EXPECT_FALSE(codes.Note("1234500", "otro", primero));
  // 50000 numbers plus the empty, long and "1234500" codes make 50003.
  EXPECT_EQ(codes.Size(), 50003u);
  for (const int i : {0, 1, 12345, 49999}) {
    // A repeat does not replace the first source kept. The later Size check shows that repeats add
    // nothing.
    ASSERT_TRUE(codes.Note(std::to_string(i), "T", primero)) << i;
    EXPECT_EQ(primero, "S" + std::to_string(i));
  }
  ASSERT_TRUE(codes.Note("", "otro", primero));
  EXPECT_EQ(primero, "vacío");
  ASSERT_TRUE(codes.Note(largo, "z", primero));
  EXPECT_EQ(primero, largo + "y");
  EXPECT_EQ(codes.Size(), 50003u);
  // Clear forgets every code, so "0" counts as new again.
  codes.Clear();
  EXPECT_FALSE(codes.Note("0", "nuevo", primero));
}

}  // namespace
}  // namespace vz
