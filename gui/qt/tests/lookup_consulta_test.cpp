// velk2zot --consulta: reading its options and the report printed after the lookup.
#include <QtTest>
#include <string>
#include <vector>

#include "lookup_consulta.h"

using vz::gui::ConsultaArguments;
using vz::gui::ParseConsulta;

namespace {

// Puts the program name in front, as main receives it, so ParseConsulta sees argv[0] as the first
// entry; the vector holds only pointers to literals, so it just has to live through the call.
std::optional<ConsultaArguments> Parse(std::vector<const char*> args, std::string& error) {
  args.insert(args.begin(), "velk2zot");
  return ParseConsulta(static_cast<int>(args.size()), args.data(), error);
}

}  // namespace

class LookupConsultaTest : public QObject {
  Q_OBJECT

 private slots:
  void readsTheOptionsAndKeepsTheRest() {
    std::string error;
    // Lookup options are taken out, with their values and also in the joined form --clave=tor;
    // everything else, --app-dir and its folder included, stays in order in rest behind the
    // program name.
    const auto c = Parse({"--consulta", "V_MA_ARTICULOS", "--checks", "@Server=(sqlite);", "--campo-devuelto",
                          "IDARTICULO", "--cantidades", "--clave=tor", "--app-dir", "/x", "@DbName=v.db;"},
                         error);
    QVERIFY(c.has_value());
    QCOMPARE(error, std::string());
    QCOMPARE(c->nombre, std::string("V_MA_ARTICULOS"));
    QVERIFY(c->checks);
    QVERIFY(c->cantidades);
    QCOMPARE(c->campoDevuelto, std::string("IDARTICULO"));
    QCOMPARE(c->clave, std::string("tor"));
    QCOMPARE(c->rest, (std::vector<std::string>{"velk2zot", "@Server=(sqlite);", "--app-dir", "/x", "@DbName=v.db;"}));

    // The joined form carries a whole statement, blanks included, as one value; flags that are not
    // given stay false.
    const auto statement = Parse({"--consulta=SELECT * FROM T"}, error);
    QVERIFY(statement.has_value());
    QCOMPARE(statement->nombre, std::string("SELECT * FROM T"));
    QVERIFY(!statement->checks);
  }

  void noLookupAskedAndMissingValues() {
    std::string error;
    // With no --consulta the result is empty and error stays empty, which tells "no lookup asked"
    // apart from a failed parse.
    QVERIFY(!Parse({"@Server=(sqlite);", "--checks"}, error).has_value());
    QCOMPARE(error, std::string());
    // A value option with nothing after it fails and error names that option.
    QVERIFY(!Parse({"--consulta"}, error).has_value());
    QCOMPARE(error, std::string("Falta el valor de --consulta"));
    QVERIFY(!Parse({"--consulta", "T", "--clave"}, error).has_value());
    QCOMPARE(error, std::string("Falta el valor de --clave"));
  }

  void reportsTheValues() {
    vz::ColeccionRef valores = vz::NuevaColeccion();
    valores->push_back(vz::Variant("A12"));
    valores->push_back(vz::Variant("GARC\xC3\x8D" "A SA"));
    // The report is ValorDevuelto, then the count, then each value numbered from 1, one per line;
    // bytes beyond ASCII are printed as given.
    QCOMPARE(vz::gui::InformeConsulta(vz::Variant("A12"), valores),
             std::string("ValorDevuelto: A12\nValores: 2\nValores(1): A12\nValores(2): GARC\xC3\x8D" "A SA\n"));
    // A null collection prints "ninguno" and an empty one prints 0, so the two cases stay apart.
    QCOMPARE(vz::gui::InformeConsulta(vz::Variant(""), nullptr), std::string("ValorDevuelto: \nValores: ninguno\n"));
    QCOMPARE(vz::gui::InformeConsulta(vz::Variant(), vz::NuevaColeccion()),
             std::string("ValorDevuelto: \nValores: 0\n"));
  }
};

QTEST_MAIN(LookupConsultaTest)
#include "lookup_consulta_test.moc"
