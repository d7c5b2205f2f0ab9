// Lib_FrmCons3: the modal list window of the lookup request, as a presenter over a model.
//
// The window runs one query and shows every row in a multi-column list with one search box
// above each column. The operator searches (incrementally on the loaded lines, or on the
// server with F5), sorts by a clicked column (as a Spanish reader expects: accents with
// their base letter, ñ after n; see spanish_order.h), ticks lines, enters quantities, reports a
// stock shortage (F12 on article queries), and confirms or cancels. The view (Qt, or a
// test) renders the model below and forwards the platform's events to the methods that
// keep their platform names; it applies the model again after every event (the revision
// counters tell it when lines or columns must be rebuilt).
//
// Model. Geometry is in twips; the window's size is its outer size, the close box and
// borders included (kFrameWidth and kFrameHeight more than the client area). Colours are
// Windows colour values (red in the low byte). Line indices in the events are 1-based,
// as the list numbers its lines; 0 means no line. A line's cells[0] is its own text and
// cells[i] its sub-item i. Search box i stands above column i + 1 and searches it.
//
// Loading (Form_Load) reads the query through the shared source's AbrirRecordset. A query
// that cannot be opened is reported once, by the data-access error handler; the list then
// stays empty and the columns keep what they had. After a load the first line in list
// order is the selected one, as the list control does when lines are added.
//
// Keys arrive as Windows key codes with the shift state (key::kShiftMask ...); the view
// also passes the character the key types, which the list forwards to the last focused
// search box. Form_KeyDown sees every key before the controls and tells whether it
// consumed it (F12).
//
// Errors. Form_Load and Leer ask VelkUtil::TratarError ("FORM_LOAD", "Leer"); 4 reruns
// the failed step, 5 goes on with the next one, anything else ends the routine. The same
// holds for the keys of the list ("ListView1_KeyDown") and for confirming
// ("CmdAceptar_Click", which then leaves the window open). Searching, sorting, scrolling,
// cancelling and new searches ignore errors step by step.
//
// Safety and consistency: text typed into a server search and the values of the shortage
// report have their single quotes doubled inside the SQL literals; quantities are written
// and read with "." as the decimal point; when the window is narrower than its columns,
// the panel keeps the columns' width so that the boxes stay over their columns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lookup/lookup_window.h"
#include "lookup/order_clause_split.h"
#include "platform/ado/recordset.h"
#include "platform/basic/variant.h"
#include "utility/velk_util.h"

namespace vz {

struct ListColumn {
  std::string heading;
  double width = 0;  // twips
};

struct SearchBox {
  std::string field;  // the query field it searches on the server
  std::string text;
  double left = 0;    // in the panel, twips
  double width = 0;
  int32_t background = colour::kWhite;
  bool visible = false;
};

struct ListLine {
  std::vector<std::string> cells;  // [0] the line's text, [i] sub-item i
  bool checked = false;
  std::optional<int32_t> colour;   // the stock colour, when the line is coloured
  bool bold = false;
};

class Lib_FrmCons3 : public LookupWindow {
 public:
  // Fixed layout, twips.
  static constexpr double kFrameWidth = 120;    // outer width minus client width
  static constexpr double kFrameHeight = 420;   // outer height minus client height
  static constexpr double kClientWidth = 7260;  // initial client area
  static constexpr double kClientHeight = 4530;
  static constexpr double kBoxHeight = 315;
  static constexpr double kListTop = 330;
  static constexpr double kButtonWidth = 1695;
  static constexpr double kButtonHeight = 375;
  static constexpr double kFrame1Width = 3 * 1695 + 4 * 60;
  static constexpr double kFrame1Height = 540;
  static constexpr double kScrollHeight = 255;
  static constexpr const char* kCaption = "Consulta...";
  static constexpr const char* kToolTip = "F5 realiza nueva busqueda";
  static constexpr const char* kQuantityHeading = "**Cantidad**";

  Lib_FrmCons3();

  // ---- Properties set by the lookup request (SQL, CampoDevuelto, CheckBoxes, ValorDevuelto
  // and Valores are LookupWindow's) ----
  Variant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
  std::string MuestraStock;
  bool CfgUsaConsultaLIKE = false;
  bool OrdenarPorLwv = false;
  std::string FiltroInicial;
  std::string CampoBusqueda;  // kept; the window makes no use of it
  std::string gConnString;    // kept; rows are read through the shared source
  bool UsaCantidades = false;
  // Lines whose returned value (the trimmed field CampoDevuelto) it names start ticked.
  // A text holding "|" is a list of items ("|A12|B7|"): a value must equal one of them,
  // trimmed and ignoring case, so A1 is not ticked by A12. A text without "|" names the
  // values it contains. An empty value never starts ticked.
  std::string ValoresDefault;
  ColeccionRef CmpsDevueltos;
  ColeccionRef Cantidades;
  bool GrabarCfg = false;

  // ---- Model ----
  struct Geometry {
    double windowWidth = kClientWidth + kFrameWidth;
    double windowHeight = kClientHeight + kFrameHeight;
    double picWidth = 0, picHeight = 0;
    double listWidth = 0, listHeight = 0;
    double frameLeft = 0, frameTop = 0;
    double scrollTop = 0, scrollWidth = 0, scrollMax = 0;
    double scrollValue = 0;  // picFields' left edge is at minus this value
  };
  enum class SortOrder { kAscending, kDescending };
  static constexpr int kFocusList = -1;
  static constexpr int kFocusNone = -2;

  const std::vector<ListColumn>& Columns() const { return columns_; }
  const std::vector<SearchBox>& Boxes() const { return boxes_; }
  const std::vector<ListLine>& Lines() const { return lines_; }
  int SelectedLine() const { return selected_; }  // 1-based, 0 none
  bool ShowsCheckBoxes() const { return listCheckBoxes_; }
  bool Sorted() const { return sorted_; }
  int SortKey() const { return sortKey_; }
  SortOrder Order() const { return order_; }
  int Focus() const { return focus_; }  // box index, kFocusList or kFocusNone
  const Geometry& Geom() const { return geom_; }
  int IndiceBusqueda() const { return indiceBusqueda_; }
  const std::string& SQLInicial() const { return sqlInicial_; }
  const std::string& SQLBase() const { return sqlBase_; }
  const std::string& OrdenSQL() const { return ordenSql_; }
  const std::string& TablaConsulta() const { return tablaConsulta_; }
  bool EsArticulos() const { return esArticulos_; }
  // Raised whenever lines (content, order, ticks) or columns change.
  int LinesRevision() const { return linesRevision_; }
  int ColumnsRevision() const { return columnsRevision_; }

  // ---- Loading and layout ----
  void Form_Load() override;
  void Encolumnar();
  void Leer(int Cdesde, int Cuantas);
  void CargarAnchos();
  void CalcularAncho();
  void GrabarAnchos();
  // The window's outer size changed to `width` by `height` (the operator resized it, or
  // CalcularAncho did).
  void Form_Resize(double width, double height);
  void Form_Unload() override;
  // The close box counts as Cancelar.
  void Form_QueryClose() override;
  // True when the key was consumed and must not reach the control.
  bool Form_KeyDown(int keyCode, int shift);

  // ---- Searching and navigation ----
  int Busqueda(int Clave, const std::string& QueValor);
  int IndiceColumna(const std::string& Columna) const;
  // The operator edited box i: its text becomes `text` and its change event runs.
  void SetBoxText(int i, const std::string& text);
  void CmbSearch_GotFocus(int i);
  void CmbSearch_LostFocus(int i);
  void CmbSearch_Change(int i);
  void CmbSearch_Click(int i);
  void CmbSearch_KeyDown(int i, int keyCode, int shift);
  void ListView1_ColumnClick(int column);  // 1-based column
  // `typed` is the text the key types (empty for keys that type nothing).
  void ListView1_KeyDown(int keyCode, int shift, const std::string& typed = "");
  void ListView1_ItemClick(int line);
  // The list toggled a line's tick by itself (Space, or a click on the box).
  void ListView1_ItemCheck(int line, bool checked);
  void ListView1_DblClick();
  // The operator dragged the edge of column `column` (1-based) to `width` twips.
  void ListView1_ColumnResize(int column, double width);
  // In-place edits of line texts are always refused.
  void ListView1_BeforeLabelEdit(bool& cancel) { cancel = true; }
  void ListView1_AfterLabelEdit(bool& cancel) { cancel = true; }
  void HScroll1_Change(double value);
  // The focus moved to box i (>= 0), to the list (kFocusList) or elsewhere (kFocusNone):
  // the lost- and got-focus events run.
  void SetFocus(int target);

  // ---- Confirmation ----
  void CmdAceptar_Click();
  void CmdCancelar_Click();
  void CmdNueva_Click();
  void MNU_Llena_Click() {}

 private:
  void EnsureBox(int i);
  void ApplyBoxLayout();
  void SortLines();
  std::string Cell(int line, int column) const;  // 1-based line and column
  std::optional<std::string> ValorColumna(int line, const std::string& heading) const;
  std::optional<int32_t> ColourOf(const Variant& nivel) const;
  Variant StockColour(ado::Recordset& rs) const;
  void ServerSearch(int i);
  void AppendToSearch(const std::string& typed);
  void RemoveLastFromSearch();
  void QuantityStep(double delta);
  void QuantityEntry();
  void ShortageReport();
  void Touch() { ++linesRevision_; }

  VelkUtil util_;
  std::vector<ListColumn> columns_;
  std::vector<SearchBox> boxes_;
  std::vector<ListLine> lines_;
  int selected_ = 0;
  bool listCheckBoxes_ = false;
  bool sorted_ = false;
  int sortKey_ = 0;
  SortOrder order_ = SortOrder::kAscending;
  int focus_ = kFocusNone;
  Geometry geom_;
  int indiceBusqueda_ = 0;
  std::string sqlInicial_, sqlBase_, ordenSql_, tablaConsulta_;
  OrderClauseSplit orderSplit_;
  bool esArticulos_ = false;
  int linesRevision_ = 0;
  int columnsRevision_ = 0;
  int rowCounter_ = 0;
  ado::Recordset* rsConsulta_ = nullptr;  // only while loading
};

}  // namespace vz
