// Lib_FrmCons3Tree: the modal tree window of the lookup request, as a presenter over a
// model of nodes.
//
// The window is meant for hierarchical code tables. The query's first column is a code
// whose length gives its depth, its second column a description. Every row becomes a
// node keyed "A" & code and showing code & " - " & description, under the root node
// "Consulta..." (key "A", always expanded). Nesting is by key length alone: a row whose
// key is longer than the current node's becomes its last child, an equal one its next
// sibling, a shorter one moves the current node up to its parent and is compared again.
// Rows must therefore come parent first, as an order by code gives. A Null code or
// description reads as an empty text.
//
// The operator searches (incrementally on the nodes, or on the server with F5 in search
// box 0, always on "Descripcion" with like '%text%'), ticks nodes (a tick reaches exactly
// three levels down; ancestors and deeper nodes keep their state), and confirms or
// cancels. The returned value is looked up in one of three fixed tables chosen by
// CampoDevuelto (ignoring case): IDFAMILIA in V_TA_FAMILIAS, IDPOSICION in
// MA_POSICIONES, CODIGO in TA_CCOSTO.
//
// Model. Nodes are kept in the order they were added (index 0 is the root once the tree
// is built); parent and children are indices, children in sibling order. The view
// renders the model and forwards the platform's events to the methods that keep their
// platform names; it applies the model again after every event. NodesRevision() is
// raised whenever nodes are added or removed (the view then rebuilds its items); ticks,
// expansion and selection are read on every refresh. The view applies ticks without
// running TreeV_NodeCheck again, and never lets the tree control change a parent's tick
// by itself. The selected node is -1 after every build: nothing is selected until the
// operator picks a node or a search finds one. Selecting a node scrolls it into view,
// which expands its ancestors. Geometry is fixed, in twips.
//
// Errors. Form_Load, ArmarTreeVAutomatico and CmdAceptar_Click ask VelkUtil::TratarError
// ("FORM_LOAD", "ArmarTreeVAutomatico", "CmdAceptar_Click"); 4 reruns the failed step, 5
// goes on with the next one, anything else ends the routine (a failed confirmation leaves
// the window open). In ArmarTreeVAutomatico a row is one step: a code whose key already
// exists (a duplicate, or an empty code, whose key "A" is the root's) raises error 35602;
// Retry tries the row again, Ignore skips it, any other answer stops with the nodes built
// so far. Searching, ticking, cancelling and new searches ignore errors step by step. A
// query that cannot be opened has been reported by the data-access error handler; the
// tree then holds the root only.
//
// Deviations kept on purpose: the typed search text has its single quotes doubled inside
// the SQL literal; the incremental search matches the (trimmed) code and description a
// node was built from, so a code that contains "-" is matched whole; confirming without
// ticks and without a selected node hides the window with nothing set; the close box
// counts as Cancelar.
#pragma once

#include <string>
#include <vector>

#include "lookup/lookup_window.h"
#include "lookup/order_clause_split.h"
#include "platform/basic/variant.h"
#include "utility/velk_util.h"

namespace vz {

struct TreeNode {
  std::string key;          // "A" & code; the root's is "A"
  std::string code;         // field 0 as read (the root's is empty)
  std::string description;  // field 1 as read (the root's is empty)
  std::string text;         // code & " - " & description; the root's "Consulta..."
  int parent = -1;          // index of the parent node; -1 for a top-level node
  std::vector<int> children;  // indices, in sibling order
  bool checked = false;
  bool expanded = false;
};

class Lib_FrmCons3Tree : public LookupWindow {
 public:
  // Fixed layout, twips. The client area is kClientWidth by kClientHeight; resizing the
  // window moves nothing.
  static constexpr double kClientWidth = 5910;
  static constexpr double kClientHeight = 4530;
  struct Rect {
    double left, top, width, height;
  };
  static constexpr Rect kPicFields = {60, 60, 5790, 3765};     // in the client area
  static constexpr Rect kCmbSearch = {0, 0, 5790, 315};        // in picFields
  static constexpr Rect kLblFieldName = {0, 3555, 5790, 210};  // in picFields
  static constexpr Rect kTreeV = {0, 345, 5790, 3195};         // in picFields
  static constexpr Rect kFrame1 = {292, 3870, 5325, 600};      // in the client area
  static constexpr double kButtonWidth = 1695;
  static constexpr double kButtonHeight = 375;
  static constexpr double kButtonTop = 150;                    // in Frame1
  static constexpr double kButtonLeft[3] = {60, 1815, 3570};   // Aceptar, Cancelar, Nueva
  static constexpr const char* kCaption = "Consulta...";
  static constexpr const char* kToolTip = "F5 realiza nueva busqueda";
  static constexpr const char* kRootKey = "A";
  static constexpr const char* kRootText = "Consulta...";
  static constexpr const char* kSearchField = "Descripcion";
  static constexpr int kDuplicateKey = 35602;  // the tree control's "key is not unique"

  static constexpr int kFocusTree = -1;
  static constexpr int kFocusNone = -2;

  Lib_FrmCons3Tree();

  // ---- Properties (SQL, CampoDevuelto, CheckBoxes, ValorDevuelto and Valores are
  // LookupWindow's). The rest are accepted like the list window's and not used, except
  // CmpsDevueltos, which a cancel releases. ----
  std::string gConnString;
  std::string FiltroInicial;
  std::string CampoBusqueda;
  bool OrdenarPorLwv = false;
  ColeccionRef CmpsDevueltos;
  ColeccionRef Cantidades;
  bool UsaCantidades = false;

  // ---- Model ----
  const std::vector<TreeNode>& Nodes() const { return nodes_; }
  int SelectedNode() const { return selected_; }  // index, -1 none
  // The index of the node with this key, -1 when there is none.
  int FindKey(const std::string& key) const;
  bool ShowsCheckBoxes() const { return checkBoxes_; }
  int LineStyle() const { return lineStyle_; }  // 1: lines at the root too
  int Style() const { return style_; }          // 7: lines, plus/minus, pictures and text
  const std::string& BoxText() const { return boxText_; }
  const std::string& BoxField() const { return boxField_; }
  const std::string& SQLBase() const { return sqlBase_; }
  const std::string& OrdenSQL() const { return ordenSql_; }
  int NodesRevision() const { return nodesRevision_; }
  // Where the window last moved the focus (0 search box 0, kFocusTree, kFocusNone); the
  // serial grows with every move so that the view applies each one once.
  int FocusTarget() const { return focusTarget_; }
  int FocusSerial() const { return focusSerial_; }

  // ---- Loading ----
  void Form_Load() override;
  // `unused` stands for the routine's optional argument, which callers always omit.
  void ArmarTreeVAutomatico(const Variant& unused = Variant());
  void Form_Resize() {}
  void Form_Unload() override;
  // The close box counts as Cancelar.
  void Form_QueryClose() override;

  // ---- Searching ----
  // The operator edited search box `i`: its text becomes `text` and its change event runs.
  void SetBoxText(int i, const std::string& text);
  void CmbSearch_Change(int i);
  void CmbSearch_Click(int i);
  void CmbSearch_KeyDown(int i, int keyCode, int shift);

  // ---- The tree ----
  // The operator selected node `index` (or -1 for none) in the tree control.
  void SelectNode(int index);
  // The operator expanded or collapsed a node. The root stays expanded.
  void SetExpanded(int index, bool expanded);
  // The tree control toggled node `index`'s tick by itself (a click on its box, or Space):
  // its state becomes `checked` and TreeV_NodeCheck runs.
  void SetChecked(int index, bool checked);
  void TreeV_NodeCheck(int index);
  void TreeV_DblClick();

  // ---- Buttons ----
  void CmdAceptar_Click();
  void CmdCancelar_Click();
  void CmdNueva_Click();
  void MNU_Llena_Click() {}

 private:
  void RemoveAllNodes();
  int AddNode(int parent, int after, const std::string& key, const std::string& code,
              const std::string& description, const std::string& text);
  bool Matches(const TreeNode& node, int index) const;
  void Reveal(int index);
  void ServerSearch();
  void MoveFocus(int target);

  VelkUtil& util_;
  std::vector<TreeNode> nodes_;
  int selected_ = -1;
  bool checkBoxes_ = false;
  int lineStyle_ = 0;
  int style_ = 0;
  std::string boxText_;
  std::string boxField_;
  std::string sqlBase_;
  std::string ordenSql_;
  OrderClauseSplit orderSplit_;
  int nodesRevision_ = 0;
  int focusTarget_ = kFocusNone;
  int focusSerial_ = 0;
};

// Makes the lookup request (Lib_ClsCons3::ConsultaSearch with TreeView true) show this
// window. The programs call it once at start; until then a tree lookup ends as a
// cancelled one.
void InstallTreeWindow();

}  // namespace vz
