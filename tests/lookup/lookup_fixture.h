// Shared set-up of the lookup tests: a started VELK database (the shared source open on a
// real SQLite file, the definitions file written in the program folder) with the lookup
// tables, and a way to script the next lookup window.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "support/velk_fixture.h"

namespace vz::test {

// Tables and views the lookups read. Every text column has a declared size so that the
// column widths are known.
inline const char* kLookupSchema = R"SQL(
CREATE TABLE LK_ARTICULOS (
  IDARTICULO VARCHAR(10) COLLATE NOCASE PRIMARY KEY, DESCRIPCION VARCHAR(200) COLLATE NOCASE,
  SUSPENDIDO BIT DEFAULT 0, PUNTOPEDIDO MONEY, Stock MONEY, PRECIO1 MONEY, PRECIO2 MONEY, PRECIO3 MONEY);
CREATE VIEW STK_MA_ARTICULOS AS SELECT * FROM LK_ARTICULOS;
CREATE VIEW VT_MA_ARTICULOS AS SELECT * FROM LK_ARTICULOS;
CREATE VIEW V_MA_ARTICULOS AS SELECT * FROM LK_ARTICULOS;
CREATE VIEW LK_STOCK AS SELECT * FROM LK_ARTICULOS;
CREATE TABLE LK_CLIENTES (CODIGO VARCHAR(10) COLLATE NOCASE, RAZON_SOCIAL VARCHAR(40) COLLATE NOCASE,
  LOCALIDAD VARCHAR(30) COLLATE NOCASE);
CREATE TABLE LK_PEDIDO (IDARTICULO VARCHAR(10), DESCRIPCION VARCHAR(40), "**Cantidad**" VARCHAR(12));
CREATE TABLE V_MV_FALTANTES (FechaHora VARCHAR(30), IdArticulo VARCHAR(25), Descripcion VARCHAR(100),
  Usuario VARCHAR(50));
)SQL";

class LookupFixture {
 public:
  explicit LookupFixture(const std::function<void(VelkFixture&)>& beforeStart = {}) {
    if (beforeStart) beforeStart(f);
    f.StartUp(false);
    f.RunVelk(kLookupSchema);
  }

  ScriptedUi& Ui() { return f.Ui(); }

  // Adds a client of LK_CLIENTES.
  void Cliente(const std::string& codigo, const std::string& razon, const std::string& localidad = "") {
    f.RunVelk("INSERT INTO LK_CLIENTES VALUES (" + Q(codigo) + "," + Q(razon) + "," + Q(localidad) + ");");
  }
  // Adds an article with its reorder point and stock.
  void Articulo(const std::string& id, const std::string& desc, double punto = 0, double stock = 0) {
    f.RunVelk("INSERT INTO LK_ARTICULOS (IDARTICULO, DESCRIPCION, PUNTOPEDIDO, Stock, PRECIO1, PRECIO2, PRECIO3)"
              " VALUES (" + Q(id) + "," + Q(desc) + "," + std::to_string(punto) + "," + std::to_string(stock) +
              ", 10, 20, 30);");
  }

  // The next lookup window: `before` sees it as the request filled it; then Form_Load runs;
  // then `actions` play the operator.
  void Script(std::function<void(Lib_FrmCons3&)> actions, std::function<void(Lib_FrmCons3&)> before = {}) {
    Ui().SetLookupHook([actions, before](LookupWindow& w) {
      auto& window = dynamic_cast<Lib_FrmCons3&>(w);
      if (before) before(window);
      window.Form_Load();
      if (actions) actions(window);
    });
  }

  // The message boxes shown so far.
  std::vector<ScriptedUi::Call> Messages() { return Ui().CallsOf(ScriptedUi::CallKind::kMsgBox); }

  static std::string Q(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
      out += c;
      if (c == '\'') out += '\'';
    }
    return out + "'";
  }

  VelkFixture f;
};

// A list window loaded on `sql` with the fixed measure (120 twips a letter).
inline std::unique_ptr<Lib_FrmCons3> Loaded(const std::string& sql,
                                             const std::function<void(Lib_FrmCons3&)>& setup = {}) {
  auto w = std::make_unique<Lib_FrmCons3>();
  w->SQL = sql;
  if (setup) setup(*w);
  w->Form_Load();
  return w;
}

// The cells of every line, in list order.
inline std::vector<std::vector<std::string>> Cells(const Lib_FrmCons3& w) {
  std::vector<std::vector<std::string>> out;
  for (const ListLine& l : w.Lines()) out.push_back(l.cells);
  return out;
}

inline std::vector<std::string> Texts(const Lib_FrmCons3& w) {
  std::vector<std::string> out;
  for (const ListLine& l : w.Lines()) out.push_back(l.cells.empty() ? "" : l.cells[0]);
  return out;
}

}  // namespace vz::test
