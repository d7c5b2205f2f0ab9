// Lib_FrmCons3: loading, columns, rows, widths file and sizing. Searching, keys and
// confirmation are in lib_frm_cons3_eventos.cpp.
#include "lookup/lib_frm_cons3.h"

#include <algorithm>
#include <cmath>

#include "data/shared_source.h"
#include "lookup/consultas_len.h"
#include "lookup/spanish_order.h"
#include "platform/basic/process.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"
#include "startup/lee_configuracion.h"

namespace vz {
namespace {

// A stock figure as a currency amount: numbers as they are, texts by their leading number.
Currency Cantidad(const Variant& v) {
  // Numbers keep their value and texts count by their leading number. A boolean counts as -1 when
  // true, so a true stock figure compares below zero.
  if (v.IsNumeric()) return v.ToCurrency();
  if (v.Type() == VarType::Boolean) return Currency::FromDouble(v.ToBool() ? -1 : 0);
  return Currency::FromDouble(NumericPrefix(v.ToText()));
}

// Matches only names of exactly seven characters that start with "PRECIO" in any case and end in a
// digit from 1 to 8. For example "Precio3" gives '3' and true, "PRECIO9" gives false, and
// "PRECIO10" is too long. The digit is written out even when it is out of range.
bool IsPrecio(const std::string& name, char& digit) {
  if (text::Len(name) != 7 || !text::EqualsNoCase(text::Left(name, 6), "PRECIO")) return false;
  digit = name[6];
  return digit >= '1' && digit <= '8';
}

// True when `defaults` names the trimmed value `v` (see ValoresDefault).
bool NamedByDefaults(const std::string& defaults, const std::string& v) {
  // The loop runs to from == size, so a segment after the last bar is checked too. The empty
  // segments of "|A12|B7|" never match, because an empty value has already been turned away.
  if (v.empty()) return false;
  // Without a bar this is a plain containment test, so "A12" names "A1" as well.
  if (defaults.find('|') == std::string::npos) return text::Contains(defaults, v);
  for (std::size_t from = 0; from <= defaults.size();) {
    std::size_t bar = defaults.find('|', from);
    if (bar == std::string::npos) bar = defaults.size();
    if (text::EqualsNoCase(text::Trim(std::string_view(defaults).substr(from, bar - from)), v)) return true;
    from = bar + 1;
  }
  return false;
}

}  // namespace

// Box 0 exists before any query has run, so a FiltroInicial or a typed key has a box to write
// into. The initial outer size then gives the first layout.
Lib_FrmCons3::Lib_FrmCons3() {
  boxes_.emplace_back();
  boxes_[0].visible = true;
  Form_Resize(geom_.windowWidth, geom_.windowHeight);
}

// rs lives only for this call, so rsConsulta_ points at it while the steps run and is cleared
// afterwards. kOrden is the index of the sort step (counting from 0), so a closed recordset skips
// Encolumnar and Leer.
void Lib_FrmCons3::Form_Load() {
  ado::Recordset rs;
  rsConsulta_ = &rs;
  constexpr std::size_t kOrden = 10;
  const std::vector<Step> steps = {
      Do([&] { esArticulos_ = text::Contains(SQL, "articulos"); }),
      Do([&] {
        // Each load, server searches included, starts with fresh result collections and an empty
        // list.
        Valores = NuevaColeccion();
        Cantidades = NuevaColeccion();
        lines_.clear();
        selected_ = 0;
        Touch();
      }),
      Do([&] { SQL += " "; }),
      Do([&] {
        // Positions are 1-based and 0 means absent. For "select a from clientes where x", "from"
        // is at 10 and the next space after 15 is at 23. Mid(14, 9) gives " clientes", which trims
        // to "clientes".
        const int64_t p = text::InStr(SQL, "from");
        if (p == 0) {
          tablaConsulta_.clear();
          return;
        }
        const int64_t q = p + 5 <= text::Len(SQL) ? text::InStr(SQL, " ", p + 5) : 0;
        tablaConsulta_ = text::Trim(q == 0 ? text::Mid(SQL, p + 4) : text::Mid(SQL, p + 4, q - (p + 4)));
      }),
      Do([&] {
        // Only the first load sets sqlInicial_, which Nueva Busqueda restores. sqlBase_ follows
        // every load, so a server search builds on the current query.
        if (sqlInicial_.empty()) sqlInicial_ = SQL;
        sqlBase_ = SQL;
      }),
      Do([&] { SharedSource().AbrirRecordset(SQL, rs, nullptr, 0, 1, -1, true); }),
      Do([&] { listCheckBoxes_ = CheckBoxes; }),
      // A query that could not be opened has been reported already; the list stays empty.
      [&] { return rs.State() == ado::state::kClosed ? StepResult::Goto(kOrden) : StepResult::Next(); },
      Do([&] { Encolumnar(); }),
      Do([&] { Leer(1, 0); }),
      Do([&] {  // kOrden
        // sorted_ also stays true after a column click, so a reload keeps the operator's column
        // and direction.
        if (OrdenarPorLwv) sorted_ = true;
        if (sorted_) SortLines();
        selected_ = lines_.empty() ? 0 : 1;
      }),
      Do([&] {
        // A nonblank initial filter goes through box 0's change event and selects the first line
        // that matches it.
        if (!text::Trim(FiltroInicial).empty()) SetBoxText(0, FiltroInicial);
      }),
      Do([&] { SharedSource().CierraRecordset(rs); }),
      Do([&] { CargarAnchos(); }),
      Do([&] { CalcularAncho(); }),
      Do([&] { util_.PrepararVentana(this, false); }),
  };
  RunSteps(steps, [this](const Error& e) { return util_.TratarError(e, std::nullopt, "FORM_LOAD"); });
  // rs is destroyed on return, so the pointer must not outlive this call.
  rsConsulta_ = nullptr;
}

void Lib_FrmCons3::EnsureBox(int i) {
  while (static_cast<int>(boxes_.size()) <= i) boxes_.emplace_back();
}

void Lib_FrmCons3::Encolumnar() {
  // Only a load provides a recordset, so outside Form_Load this does nothing.
  if (!rsConsulta_) return;
  ado::Recordset& rs = *rsConsulta_;
  try {
    columns_.clear();
    ++columnsRevision_;
    // Price headings are renamed only for these article queries.
    const bool precios = text::Contains(SQL, "V_MA_ARTICULOS") || text::Contains(SQL, "STK_MA_ARTICULOS");
    const int count = rs.FieldCount();
    for (int d = 0; d < count; ++d) {
      const ado::Field field = rs.Fields(d);
      // A size of 0 or less, or above 60, counts as 60. The column starts as wide as that many 'X'
      // characters, so a size of 10 gives the width of "XXXXXXXXXX".
      int64_t n = field.DefinedSize();
      // Boxes grow with the fields but never shrink. Box d searches field d on the server.
      EnsureBox(d);
      boxes_[static_cast<std::size_t>(d)].field = field.Name();
      boxes_[static_cast<std::size_t>(d)].visible = true;
      if (n <= 0 || n > 60) n = 60;
      std::string heading = field.Name();
      char digit = 0;
      // For example, "PRECIO3" takes its heading from the configuration key "NOM_PCLASE3".
      if (precios && IsPrecio(heading, digit)) heading = LeeConfiguracion(std::string("NOM_PCLASE") + digit);
      columns_.push_back({heading, Metrics().TextWidth(std::string(static_cast<std::size_t>(n), 'X'))});
    }
  } catch (const Error& e) {
    // The columns read before the failure stay, and the rest are missing.
    MsgBox(e.Description(), style::kOkOnly, "");
  }
}

// The two figures compare as scaled currency and are checked in order. PUNTOPEDIDO 0 with stock 5
// gives level 1, and 10 with 12 gives level 2. Ten with 8 gives level 3. Every other case gives
// level 4, such as 10 with 10, or 0 with 0. When either field is missing there is no colour.
Variant Lib_FrmCons3::StockColour(ado::Recordset& rs) const {
  const int ip = rs.FieldIndex("PUNTOPEDIDO");
  const int is = rs.FieldIndex("Stock");
  if (ip < 0 || is < 0) return Variant();
  const Currency p = Cantidad(util_.ValorCampo(rs.Fields(ip)));
  const Currency s = Cantidad(util_.ValorCampo(rs.Fields(is)));
  if (p.scaled == 0 && s.scaled > 0) return StkNivel1;
  if (p.scaled > 0 && s.scaled > p.scaled) return StkNivel2;
  if (p.scaled > 0 && s.scaled < p.scaled) return StkNivel3;
  return StkNivel4;
}

std::optional<int32_t> Lib_FrmCons3::ColourOf(const Variant& nivel) const {
  try {
    if (nivel.Type() == VarType::String) {
      const std::string t = text::Trim(nivel.AsString());
      // A "&H" text is hexadecimal with an optional trailing "&". "&HFF&" gives 255 and "&H00FF00"
      // gives 65280, while any other trailing character gives no colour. The unsigned-to-signed
      // cast lets values above 0x7FFFFFFF wrap to negative.
      if (t.size() > 2 && (t[0] == '&') && (t[1] == 'H' || t[1] == 'h')) {
        std::size_t used = 0;
        const unsigned long v = std::stoul(t.substr(2), &used, 16);
        if (used + 2 != t.size() && !(used + 3 == t.size() && t.back() == '&')) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(v));
      }
    }
    return nivel.ToLong();
  } catch (const std::exception&) {
    // A hexadecimal text that stoul cannot read gives no colour.
    return std::nullopt;
  }
}

// The arguments are ignored: every row from the current position to Eof is read. Step kFila (index
// 1) is the top of the row loop.
void Lib_FrmCons3::Leer(int /*Cdesde*/, int /*Cuantas*/) {
  if (!rsConsulta_) return;
  ado::Recordset& rs = *rsConsulta_;
  Variant colour;
  int fields = 0;
  constexpr std::size_t kFila = 1;
  const std::vector<Step> steps = {
      [&] {
        rowCounter_ = 0;
        fields = rs.FieldCount();
        // An empty result reads nothing.
        return rs.Bof() ? StepResult::Return() : StepResult::Next();
      },
      [&] {  // kFila
        if (rs.Eof()) return StepResult::Return();
        ++rowCounter_;
        // The colour is reset for each row, so a row without stock fields does not inherit the
        // previous row's colour.
        colour = Variant();
        return StepResult::Next();
      },
      Do([&] {
        if (esArticulos_) colour = StockColour(rs);
      }),
      Do([&] {
        ListLine line;
        // There is at least one cell, so cells[0] exists even for a query without fields.
        line.cells.assign(static_cast<std::size_t>(std::max(fields, 1)), std::string());
        lines_.push_back(std::move(line));
        lines_.back().cells[0] = text::Trim(util_.ValorCampo(rs.Fields(0)).ToText());
      }),
      Do([&] {
        if (!CheckBoxes || lines_.empty()) return;
        // When CampoDevuelto is not a field of the query, no line starts ticked.
        const int k = rs.FieldIndex(CampoDevuelto);
        if (k < 0) return;
        const std::string v = text::Trim(util_.ValorCampo(rs.Fields(k)).ToText());
        if (NamedByDefaults(ValoresDefault, v)) lines_.back().checked = true;
      }),
      Do([&] {
        if (lines_.empty()) return;
        ListLine& line = lines_.back();
        // Colouring needs MuestraStock "SI" in any case, an article query and a nonblank stock
        // level.
        const bool pinta = text::EqualsNoCase(MuestraStock, "SI") && esArticulos_ &&
                           !text::Trim(colour.IsNull() ? std::string() : colour.ToText()).empty();
        for (int i = 1; i < fields; ++i) {
          line.cells[static_cast<std::size_t>(i)] = util_.AjustarTexto(util_.ValorCampo(rs.Fields(i)).ToText());
          if (pinta) {
            if (const std::optional<int32_t> c = ColourOf(colour)) {
              line.colour = c;
              line.bold = true;
            }
          }
        }
      }),
      [&] {
        // Back to kFila, which stops at Eof.
        rs.MoveNext();
        return StepResult::Goto(kFila);
      },
  };
  RunSteps(steps, [this](const Error& e) {
    // A row without the stock fields is simply not coloured.
    if (e.Number() == err::kItemNotFound) return int{answer::kIgnore};
    return int{util_.TratarError(e, std::nullopt, "Leer")};
  });
  Touch();
}

void Lib_FrmCons3::SortLines() {
  // A negative key sorts on the line text, and lines shorter than the key sort as empty.
  const std::size_t key = static_cast<std::size_t>(std::max(sortKey_, 0));
  std::vector<std::size_t> order(lines_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<SpanishSortKey> keys;
  keys.reserve(lines_.size());
  for (const ListLine& line : lines_) keys.emplace_back(key < line.cells.size() ? line.cells[key] : std::string());
  const bool desc = order_ == SortOrder::kDescending;
  // The sort is stable, and the descending order swaps the operands, so lines with equal keys keep
  // their load order in both directions.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return desc ? keys[b] < keys[a] : keys[a] < keys[b];
  });
  std::vector<ListLine> sorted;
  sorted.reserve(lines_.size());
  int selected = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (static_cast<int>(order[i]) + 1 == selected_) selected = static_cast<int>(i) + 1;
    sorted.push_back(std::move(lines_[order[i]]));
  }
  lines_ = std::move(sorted);
  selected_ = selected;
  Touch();
}

void Lib_FrmCons3::CargarAnchos() {
  const std::string path = ConsultasLenPath();
  if (!FileExists(path)) return;
  // The rename is kept, so GrabarAnchos also saves under "VT_MA_ARTICULOS".
  if (text::EqualsNoCase(tablaConsulta_, "Stk_ma_articulos")) tablaConsulta_ = "VT_MA_ARTICULOS";
  try {
    // Every stored list is applied in turn, and a later one overrides an earlier one. Columns past
    // a list's end keep their width but still move later boxes right.
    for (const std::vector<double>& anchos : LeeAnchos(path, tablaConsulta_)) {
      double left = 0;
      for (std::size_t i = 0; i < columns_.size(); ++i) {
        if (i < anchos.size()) {
          columns_[i].width = anchos[i];
          EnsureBox(static_cast<int>(i));
          boxes_[i].left = left;
          boxes_[i].width = anchos[i];
        }
        left += columns_[i].width;
      }
    }
  } catch (const Error&) {
  }
  // The revision is raised even when reading fails, so the view re-reads the columns.
  ++columnsRevision_;
}

void Lib_FrmCons3::ApplyBoxLayout() {
  double left = 0;
  double total = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    EnsureBox(static_cast<int>(i));
    boxes_[i].left = left;
    // Each box is 50 twips narrower than its column, which leaves a gap between boxes.
    boxes_[i].width = columns_[i].width - 50;
    left += columns_[i].width;
    total += columns_[i].width;
  }
  geom_.listWidth = total + 360;
  geom_.picWidth = std::nearbyint(total) + 360;
  geom_.scrollWidth = total;
  // With columns totalling 6000, picWidth is 6360 and scrollMax is round(6840 × 0.6) = 4104. A
  // picWidth above 32700 caps scrollMax at 32700.
  geom_.scrollMax = geom_.picWidth > 32700 ? 32700 : std::nearbyint((geom_.picWidth + 480) * 0.6);
}

void Lib_FrmCons3::CalcularAncho() {
  ApplyBoxLayout();
  const double screen = Metrics().ScreenWidth();
  // With columns of 6000 and a screen of 19200, listWidth is 6360 and the window becomes 6640
  // wide. A list too wide for the screen gives the screen width minus 480.
  const double width = geom_.listWidth + 360 < screen ? geom_.listWidth + 280 : screen - 480;
  // Form_Resize recomputes picWidth, listWidth and scrollWidth, so only the box positions and
  // scrollMax survive from ApplyBoxLayout.
  Form_Resize(width, geom_.windowHeight);
}

void Lib_FrmCons3::Form_Resize(double width, double height) {
  geom_.windowWidth = width;
  geom_.windowHeight = height;
  double total = 0;
  for (const ListColumn& c : columns_) total += c.width;
  // With a height of 4950, picHeight is 3930, listHeight 2790 and frameTop 3990.
  geom_.picHeight = height - kFrame1Height - 480;
  geom_.listHeight = geom_.picHeight - kFrame1Height - 600;
  // The panel never gets narrower than its columns: the list does not scroll sideways on
  // its own, so the boxes above stay over their columns; the scroll bar shifts both.
  geom_.picWidth = std::max(width - 120, std::nearbyint(total) + 360);
  geom_.listWidth = geom_.picWidth - 20;
  geom_.frameTop = height - kFrame1Height - 420;
  geom_.scrollTop = geom_.picHeight - kScrollHeight - 120;
  geom_.scrollWidth = width - 120;
  // This centres the button frame: a width of 7380 gives 3690 − 2662.5 = 1027.5.
  geom_.frameLeft = width / 2 - kFrame1Width / 2;
}

void Lib_FrmCons3::ListView1_ColumnResize(int column, double width) {
  // Columns are 1-based here, and any other number is ignored. The window keeps its size while the
  // boxes and panel follow the new width.
  if (column < 1 || column > static_cast<int>(columns_.size())) return;
  columns_[static_cast<std::size_t>(column - 1)].width = width;
  ++columnsRevision_;
  ApplyBoxLayout();
  Form_Resize(geom_.windowWidth, geom_.windowHeight);
}

void Lib_FrmCons3::HScroll1_Change(double value) { geom_.scrollValue = value; }

void Lib_FrmCons3::GrabarAnchos() {
  // Widths are saved only when the caller asked for it, keyed by tablaConsulta_.
  if (!GrabarCfg) return;
  std::vector<double> anchos;
  for (const ListColumn& c : columns_) anchos.push_back(c.width);
  GrabaAnchos(ConsultasLenPath(), ConsultasLenAuxPath(), tablaConsulta_, anchos);
}

void Lib_FrmCons3::Form_Unload() {
  try {
    GrabarAnchos();
  } catch (const Error& e) {
    // A failed save is reported, and the unload still empties the list.
    MsgBox(e.Description(), style::kCritical, "Aviso al Operador");
  }
  lines_.clear();
  selected_ = 0;
  Touch();
}

}  // namespace vz
