// Lib_FrmCons3: searching, sorting, keys, quantities, the shortage report and the ways the
// window ends (Aceptar, Cancelar, the close box, Nueva Busqueda).
#include <cmath>
#include <cstdio>

#include "data/shared_source.h"
#include "lookup/lib_frm_cons3.h"
#include "platform/basic/process.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"

namespace vz {
namespace {

// Runs `f`, ignoring the runtime's errors: the routines that ignore errors step by step.
template <typename F>
void Ignoring(F&& f) {
  // Only the runtime's Error is swallowed, so other exceptions still propagate.
  try {
    f();
  } catch (const Error&) {
  }
}

// Folding every code point makes the search ignore case beyond ASCII as well.
std::u32string Folded(const std::string& s) {
  std::u32string u = text::ToU32(s);
  for (char32_t& c : u) c = text::FoldCase(c);
  return u;
}

// The quantity formats "########0.0" and "########0.00": halves away from zero, "." as the
// decimal point.
std::string Fixed(double v, int decimals) {
  // Any count other than 1 means two decimals. Mapping a zero result to 0.0 avoids "-0.0": −0.04
  // with one decimal gives "0.0". 2.25 gives round(22.5) = 23, so "2.3".
  const double scale = decimals == 1 ? 10.0 : 100.0;
  const double r = std::round(v * scale) / scale;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, r == 0 ? 0.0 : r);
  return buf;
}

// These are thrown as Error, so the callers' handlers (TratarError or Ignoring) receive them like
// any runtime error.
[[noreturn]] void RaiseIndex() { throw Error(35600, "Índice fuera de los límites", "ListView1"); }
[[noreturn]] void RaiseNoLine() {
  throw Error(91, "Variable de objeto o bloque With no establecido", "ListView1");
}

// The character a key stands for when the view did not say what it types: digits,
// letters and the numeric keypad.
std::string KeyCharacter(int keyCode) {
  // Letter keys give upper-case letters. Codes 96 to 105 are keypad digits, so 101 gives "5", and
  // 106 to 111 are the keypad operators except 108.
  if ((keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z')) {
    return std::string(1, static_cast<char>(keyCode));
  }
  if (keyCode >= 96 && keyCode <= 105) return std::string(1, static_cast<char>('0' + keyCode - 96));
  switch (keyCode) {
    case 106: return "*";
    case 107: return "+";
    case 109: return "-";
    case 110: return ".";
    case 111: return "/";
    default: return "";
  }
}

// Control bytes are refused, while bytes of 128 and above (UTF-8 text) pass.
bool Printable(const std::string& typed) {
  if (typed.empty()) return false;
  for (unsigned char c : typed) {
    if (c < 32 || c == 127) return false;
  }
  return true;
}

}  // namespace

// ---- Searching ----

int Lib_FrmCons3::Busqueda(int Clave, const std::string& QueValor) {
  // The search is a trimmed, case-folded prefix match on cells[Clave], and a Clave of 0 or less
  // means the line text. "ab" finds "ABC Ltda". An empty search matches the first line, and no
  // match returns 0.
  const std::u32string want = Folded(text::Trim(QueValor));
  const std::size_t column = Clave <= 0 ? 0 : static_cast<std::size_t>(Clave);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::vector<std::string>& cells = lines_[i].cells;
    const std::u32string cell = Folded(text::Trim(column < cells.size() ? cells[column] : std::string()));
    if (cell.compare(0, want.size(), want) == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

int Lib_FrmCons3::IndiceColumna(const std::string& Columna) const {
  // The result is a 1-based column, or 0 when none matches. Duplicate headings resolve to the
  // first.
  const std::string want = text::Trim(Columna);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (text::EqualsNoCase(text::Trim(columns_[i].heading), want)) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::string Lib_FrmCons3::Cell(int line, int column) const {
  if (line < 1 || line > static_cast<int>(lines_.size())) RaiseNoLine();
  const std::vector<std::string>& cells = lines_[static_cast<std::size_t>(line - 1)].cells;
  if (column < 1 || column > static_cast<int>(cells.size())) RaiseIndex();
  return cells[static_cast<std::size_t>(column - 1)];
}

std::optional<std::string> Lib_FrmCons3::ValorColumna(int line, const std::string& heading) const {
  // An unknown heading gives no value, but a line outside the list still raises.
  const int k = IndiceColumna(heading);
  if (k == 0) return std::nullopt;
  return Cell(line, k);
}

void Lib_FrmCons3::SetBoxText(int i, const std::string& text) {
  if (i < 0) return;
  EnsureBox(i);
  boxes_[static_cast<std::size_t>(i)].text = text;
  CmbSearch_Change(i);
}

void Lib_FrmCons3::CmbSearch_Change(int i) {
  Ignoring([&] {
    if (i < 0 || i >= static_cast<int>(boxes_.size())) return;
    const int c = util_.ValorEntero(std::to_string(i));
    const int k = Busqueda(c, text::Trim(boxes_[static_cast<std::size_t>(i)].text));
    // With no match the selection stays where it was.
    if (k != 0) selected_ = k;
  });
}

void Lib_FrmCons3::CmbSearch_Click(int i) { CmbSearch_Change(i); }

void Lib_FrmCons3::CmbSearch_GotFocus(int i) {
  if (i < 0 || i >= static_cast<int>(boxes_.size())) return;
  // The last focused box receives whatever is typed while the list has the focus.
  indiceBusqueda_ = i;
  boxes_[static_cast<std::size_t>(i)].background = colour::kCyan;
}

void Lib_FrmCons3::CmbSearch_LostFocus(int i) {
  if (i < 0 || i >= static_cast<int>(boxes_.size())) return;
  boxes_[static_cast<std::size_t>(i)].background = colour::kWhite;
}

void Lib_FrmCons3::SetFocus(int target) {
  // Moving to the current target does nothing, so the focus events do not run twice. The lost
  // event runs before the got event.
  if (target == focus_) return;
  const int previous = focus_;
  focus_ = target;
  if (previous >= 0) CmbSearch_LostFocus(previous);
  if (target >= 0) {
    EnsureBox(target);
    CmbSearch_GotFocus(target);
  }
}

void Lib_FrmCons3::CmbSearch_KeyDown(int i, int keyCode, int /*shift*/) {
  switch (keyCode) {
    case key::kF5:
      ServerSearch(i);
      break;
    case key::kDown:
    case key::kUp:
    case key::kPageDown:
    case key::kPageUp:
      // The arrow and page keys go to the list first, then the focus moves there.
      ListView1_KeyDown(keyCode, 0);
      SetFocus(kFocusList);
      break;
    default:
      break;
  }
}

void Lib_FrmCons3::ServerSearch(int i) {
  if (i < 0 || i >= static_cast<int>(boxes_.size())) return;
  SearchBox& box = boxes_[static_cast<std::size_t>(i)];
  std::string prefix;
  std::string connector;
  // Each step ignores its own errors, so a failure only leaves that step's value as it was.
  Ignoring([&] {
    ordenSql_.clear();
    prefix.clear();
  });
  // Only the window's own "order by" splits the query: "order" alone may be part of a
  // name, and an "order by" typed in an earlier search lies inside its quoted condition.
  Ignoring([&] { orderSplit_.Split(SQL, sqlBase_, ordenSql_); });
  Ignoring([&] {
    // If both article prefixes appear, the view's prefix wins because it is checked last.
    if (text::Contains(sqlBase_, "stk_ma_articulos.")) prefix = "stk_ma_articulos.";
    if (text::Contains(sqlBase_, "v_ma_articulos.")) prefix = "v_ma_articulos.";
  });
  // Conditions accumulate: sqlBase_ already holds the previous search's condition, so a second
  // search adds " and ".
  Ignoring([&] { connector = text::Contains(SQL, "where") ? " and " : " where "; });
  Ignoring([&] {
    if (CfgUsaConsultaLIKE) {
      // For sqlBase_ "select * from clientes ", field "nombre" and text "o'b", the LIKE switch
      // gives "... where nombre like '%o''b%' " followed by the order clause. Without the switch,
      // '*' becomes '%' in the box first and the match is on a prefix only.
      SQL = sqlBase_ + connector + prefix + box.field + " like '%" + text::QuoteSql(box.text) + "%' " + ordenSql_;
    } else {
      SetBoxText(i, util_.Reemplazar(box.text, "*", "%"));
      SQL = sqlBase_ + connector + prefix + boxes_[static_cast<std::size_t>(i)].field + " like '" +
            text::QuoteSql(boxes_[static_cast<std::size_t>(i)].text) + "%' " + ordenSql_;
    }
    // The length of the order clause is recorded, so the next split only recognises the window's
    // own "order by".
    orderSplit_.Built(SQL, ordenSql_.size());
  });
  Ignoring([&] { SetBoxText(i, ""); });
  Ignoring([&] { sqlBase_ = SQL; });
  // Form_Load opens the new query and sets sqlBase_ again.
  Form_Load();
}

void Lib_FrmCons3::ListView1_ColumnClick(int column) {
  Ignoring([&] {
    sortKey_ = column - 1;
    // The direction flips on every click, whatever the column. The first click sorts descending
    // because the order starts ascending.
    order_ = order_ == SortOrder::kAscending ? SortOrder::kDescending : SortOrder::kAscending;
    sorted_ = true;
    SortLines();
  });
}

void Lib_FrmCons3::ListView1_ItemClick(int line) {
  if (line >= 0 && line <= static_cast<int>(lines_.size())) selected_ = line;
}

void Lib_FrmCons3::ListView1_ItemCheck(int line, bool checked) {
  if (line < 1 || line > static_cast<int>(lines_.size())) return;
  lines_[static_cast<std::size_t>(line - 1)].checked = checked;
  Touch();
}

void Lib_FrmCons3::ListView1_DblClick() { CmdAceptar_Click(); }

// ---- Keys ----

void Lib_FrmCons3::ListView1_KeyDown(int keyCode, int shift, const std::string& typed) {
  const std::vector<Step> steps = {[&] {
    // With check boxes, Space is left to the list. Without them it types a space into the search.
    if (keyCode == key::kSpace && CheckBoxes) return StepResult::Return();  // the list ticks by itself
    if (keyCode == key::kReturn) {
      CmdAceptar_Click();
    } else if (keyCode == key::kInsert && shift == key::kShiftMask && UsaCantidades) {
      QuantityEntry();
    } else if (keyCode == key::kInsert && shift == 0 && UsaCantidades) {
      QuantityStep(+1);
    } else if (keyCode == key::kDelete && shift == 0 && UsaCantidades) {
      QuantityStep(-1);
    } else if (keyCode == key::kBack) {
      RemoveLastFromSearch();
    } else if (keyCode == key::kSpace) {
      AppendToSearch(" ");
    } else if ((keyCode >= key::kF1 && keyCode <= key::kF24) || (keyCode >= 91 && keyCode <= 93)) {
      // Function keys and the Windows and menu keys type nothing.
    } else {
      // The text the view reports is preferred, and a key that stands for no character adds
      // nothing.
      const std::string ch = Printable(typed) ? typed : KeyCharacter(keyCode);
      if (!ch.empty()) AppendToSearch(ch);
    }
    return StepResult::Next();
  }};
  RunSteps(steps, [this](const Error& e) { return util_.TratarError(e, std::nullopt, "ListView1_KeyDown"); });
}

void Lib_FrmCons3::AppendToSearch(const std::string& typed) {
  const int i = indiceBusqueda_;
  EnsureBox(i);
  // Text goes to the last focused box (box 0 at first), runs its search and takes the focus there.
  SetBoxText(i, boxes_[static_cast<std::size_t>(i)].text + typed);
  SetFocus(i);
}

void Lib_FrmCons3::RemoveLastFromSearch() {
  const int i = indiceBusqueda_;
  EnsureBox(i);
  std::u32string t = text::ToU32(boxes_[static_cast<std::size_t>(i)].text);
  // The last code point is removed, not a byte, so an accented letter goes as a whole.
  if (!t.empty()) t.pop_back();
  SetBoxText(i, text::FromU32(t));
  SetFocus(i);
}

void Lib_FrmCons3::QuantityStep(double delta) {
  const int c = IndiceColumna(kQuantityHeading);
  if (selected_ == 0) RaiseNoLine();
  // The quantity column must exist and must not be column 1, the line text. Otherwise the
  // ListView1_KeyDown handler receives the error.
  if (c < 2) RaiseIndex();
  ListLine& line = lines_[static_cast<std::size_t>(selected_ - 1)];
  if (c > static_cast<int>(line.cells.size())) RaiseIndex();
  std::string& cell = line.cells[static_cast<std::size_t>(c - 1)];
  // "2.0" with −1 gives "1.0". "0.5" with −1 gives "-0.5", which is 0 or less, so the line is
  // unticked and shows "0.00". Any increase ticks the line.
  cell = Fixed(NumericPrefix(cell) + delta, 1);
  if (delta > 0) {
    line.checked = true;
  } else if (NumericPrefix(cell) <= 0) {
    line.checked = false;
    cell = "0.00";
  }
  Touch();
}

void Lib_FrmCons3::QuantityEntry() {
  const int c = IndiceColumna(kQuantityHeading);
  if (selected_ == 0) RaiseNoLine();
  if (c < 2) RaiseIndex();
  const int line = selected_;
  const std::string current = Cell(line, c);
  const std::string answer = CurrentUi().InputBox("Ingrese la Cantidad del Articulo...", "Carga de Datos", current);
  // An entry of 5 gives "5.00" and ticks the line, while 0 or a negative entry writes "0.00" and
  // unticks it.
  if (text::Trim(answer).empty()) return;  // cancelled or empty: nothing changes
  ListLine& l = lines_[static_cast<std::size_t>(line - 1)];
  std::string& cell = l.cells[static_cast<std::size_t>(c - 1)];
  const double q = NumericPrefix(answer);
  if (q <= 0) {
    cell = "0.00";
    l.checked = false;
  } else {
    cell = Fixed(q, 2);
    l.checked = true;
  }
  Touch();
}

bool Lib_FrmCons3::Form_KeyDown(int keyCode, int /*shift*/) {
  // F12 is consumed on article queries even when the operator says no or the report fails.
  if (keyCode != key::kF12 || !esArticulos_) return false;
  Ignoring([&] { ShortageReport(); });
  return true;
}

void Lib_FrmCons3::ShortageReport() {
  if (selected_ == 0) return;
  // A missing column gives an empty text rather than an error.
  const std::string code = ValorColumna(selected_, "idarticulo").value_or("");
  const std::string desc = ValorColumna(selected_, "Descripcion").value_or("");
  const int answer = MsgBox("Desea informar el articulo " + text::Trim(code) + " " + text::Trim(desc) +
                                "\r\ncomo un faltante de stock?",
                            style::kYesNo + style::kQuestion, "Atención!");
  if (answer != answer::kYes) return;
  DB_Dll& db = SharedSource();
  // The moment goes in the engine's own unambiguous form: a day-first text would swap day
  // and month on a server that reads month first.
  std::string sql = "INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(" +
                    db.DateTimeLiteral(Now()) + ",'" + text::QuoteSql(util_.AjustarTexto(code, 25)) + "','" +
                    text::QuoteSql(text::Trim(desc)) + "','" + text::QuoteSql(db.gUsuario) + "')";
  db.EjecutaConsultaSQL(sql);
}

// ---- Confirmation ----

void Lib_FrmCons3::CmdAceptar_Click() {
  std::string last;
  std::vector<Step> steps;
  if (CheckBoxes) {
    steps = {
        Do([&] {
          // With check boxes the returned column defaults to the first heading. Each ticked line
          // adds one value, which is empty when the column is missing.
          if (CampoDevuelto.empty() && !columns_.empty()) CampoDevuelto = columns_[0].heading;
        }),
        Do([&] {
          if (!Valores) Valores = NuevaColeccion();
          for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!lines_[i].checked) continue;
            const std::optional<std::string> v = ValorColumna(static_cast<int>(i) + 1, CampoDevuelto);
            Valores->push_back(Variant(v.value_or("")));
          }
        }),
        Do([&] { Hide(); }),
    };
  } else {
    steps = {
        [&] {
          // With no line selected the window closes without setting ValorDevuelto or Valores.
          if (selected_ != 0) return StepResult::Next();
          Hide();
          return StepResult::Return();
        },
        Do([&] {
          if (!CmpsDevueltos) return;
          if (!Valores) Valores = NuevaColeccion();
          // Each requested heading adds one value, empty when the heading is unknown. last keeps
          // the last value that was found.
          for (const Variant& heading : *CmpsDevueltos) {
            const std::optional<std::string> v = ValorColumna(selected_, heading.ToText());
            Valores->push_back(Variant(v.value_or("")));
            if (v) last = *v;
          }
        }),
        Do([&] {
          if (text::Trim(CampoDevuelto).empty()) return;
          // CampoDevuelto overrides last. Suppose CmpsDevueltos holds {"Codigo","Nombre"}. With
          // CampoDevuelto "Codigo", ValorDevuelto is the Codigo value; with it blank, it is the
          // Nombre value.
          if (const std::optional<std::string> v = ValorColumna(selected_, CampoDevuelto)) last = *v;
        }),
        Do([&] { ValorDevuelto = Variant(last); }),
        Do([&] { Hide(); }),
    };
  }
  RunSteps(steps, [this](const Error& e) { return util_.TratarError(e, std::nullopt, "CmdAceptar_Click"); });
}

void Lib_FrmCons3::CmdCancelar_Click() {
  // Cancelling returns "" and drops both collections. Each step ignores its own errors, so Hide
  // always runs.
  Ignoring([&] { ValorDevuelto = Variant(std::string()); });
  Ignoring([&] { CmpsDevueltos = nullptr; });
  Ignoring([&] { Valores = nullptr; });
  Hide();
}

void Lib_FrmCons3::Form_QueryClose() { CmdCancelar_Click(); }

void Lib_FrmCons3::CmdNueva_Click() {
  // The first query comes back without the conditions and order that server searches added, and
  // the focus returns to box 0.
  Ignoring([&] { SQL = sqlInicial_; });
  Form_Load();
  SetFocus(0);
}

}  // namespace vz
