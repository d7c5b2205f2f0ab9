/*
 * Builds and drives the tree lookup window: it loads the query's rows into a flat vector of nodes
 * linked by parent and child indices, searches them, passes ticks down and turns the confirmed
 * choice into the lookup's results. ArmarTreeVAutomatico rebuilds the model from SQL. Form_Load
 * runs it after copying CheckBoxes and SQL into checkBoxes_ and sqlBase_, and a server search
 * rewrites SQL and then calls Form_Load again. Most routines are step lists run by RunSteps, whose
 * handler decides for each failing step whether to retry it, skip it or stop. Every change to the
 * node set raises nodesRevision_.
 */
#include "lookup/lib_frm_cons3_tree.h"

#include <cstddef>
#include <memory>

#include "data/shared_source.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/ado/recordset.h"
#include "platform/basic/steps.h"
#include "platform/basic/text.h"
#include "platform/ui/ui.h"

namespace vz {
namespace {

// The table and key field the returned value is looked up in, by CampoDevuelto.
struct FixedTable {
  const char* campo;
  const char* tabla;
  const char* clave;
};
// FixedTableFor looks up these rows; a CampoDevuelto that matches none of them gives no table, and
// confirming then sets no value.
constexpr FixedTable kFixedTables[] = {
    {"IDFAMILIA", "V_TA_FAMILIAS", "IDFAMILIA"},
    {"IDPOSICION", "MA_POSICIONES", "IDPOSICION"},
    {"CODIGO", "TA_CCOSTO", "CODIGO"},
};

// The match ignores case; the first matching row wins, and nullptr comes back when none matches.
const FixedTable* FixedTableFor(const std::string& campo) {
  for (const FixedTable& t : kFixedTables) {
    if (text::EqualsNoCase(campo, t.campo)) return &t;
  }
  return nullptr;
}

// Routines that ignore errors step by step.
void RunIgnoringErrors(const std::vector<Step>& steps) {
  // Every failing step is answered with Ignore, so the routine goes on with the next step.
  RunSteps(steps, [](const Error&) { return int{answer::kIgnore}; });
}

bool BeginsWith(const std::string& s, const std::string& prefix) {
  // Compares the first Len(prefix) characters, ignoring case; an empty prefix matches every text.
  return text::EqualsNoCase(text::Left(s, text::Len(prefix)), prefix);
}

// The code of a node: its key without the leading "A".
std::string CodeOf(const TreeNode& node) { return text::Mid(node.key, 2); }

}  // namespace

// util_ refers to the shared VelkUtil, which reads field values and answers errors for every
// routine here.
Lib_FrmCons3Tree::Lib_FrmCons3Tree() : util_(SharedVelkUtil()) {}

int Lib_FrmCons3Tree::FindKey(const std::string& key) const {
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    if (text::EqualsNoCase(nodes_[i].key, key)) return static_cast<int>(i);
  }
  return -1;
}

void Lib_FrmCons3Tree::RemoveAllNodes() {
  nodes_.clear();
  selected_ = -1;
  ++nodesRevision_;
}

int Lib_FrmCons3Tree::AddNode(int parent, int after, const std::string& key, const std::string& code,
                              const std::string& description, const std::string& nodeText) {
  // The check runs before anything changes, so a rejected key leaves nodes_ and the revision as
  // they were.
  if (FindKey(key) >= 0) throw Error(kDuplicateKey, "Key is not unique in collection", "TreeV");
  const int index = static_cast<int>(nodes_.size());
  TreeNode node;
  node.key = key;
  node.code = code;
  node.description = description;
  node.text = nodeText;
  node.parent = parent;
  nodes_.push_back(std::move(node));
  if (parent >= 0) {
    std::vector<int>& siblings = nodes_[static_cast<std::size_t>(parent)].children;
    // The node goes right after `after` among the parent's children; if `after` is not one of
    // them, as with -1, it goes last.
    auto at = siblings.end();
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
      if (*it == after) at = it + 1;
    }
    siblings.insert(at, index);
  }
  ++nodesRevision_;
  return index;
}

void Lib_FrmCons3Tree::Form_Load() {
  const std::vector<Step> steps = {
      Do([&] { Valores = NuevaColeccion(); }),
      Do([&] { RemoveAllNodes(); }),
      Do([&] { checkBoxes_ = CheckBoxes; }),
      Do([&] { sqlBase_ = SQL; }),
      Do([&] { ArmarTreeVAutomatico(); }),
  };
  RunSteps(steps, [this](const Error& e) { return int{util_.TratarError(e, std::nullopt, "FORM_LOAD")}; });
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico(const Variant& /*unused*/) {
  ado::Recordset rs;
  std::vector<std::vector<Variant>> rows;
  std::size_t i = 0;
  int current = -1;
  // Index of the row-loop test in the step list below; Goto(kRow) returns there after each row.
  constexpr std::size_t kRow = 8;
  const std::vector<Step> steps = {
      Do([&] {
        RemoveAllNodes();
        lineStyle_ = 1;
        style_ = 7;
      }),
      Do([&] {
        // The root's key has length 1, so the key of every row with a non-empty code is longer and
        // lands beneath it.
        current = AddNode(-1, -1, kRootKey, "", "", kRootText);
        nodes_[static_cast<std::size_t>(current)].expanded = true;
      }),
      Do([&] { SharedSource().AbrirRecordset(SQL, rs, &SharedSource().gCnn, 2, 1, -1, true); }),
      // A query that could not be opened has been reported already: the root stays alone.
      [&] {
        if (rs.State() == ado::state::kClosed) return StepResult::Return();
        // An empty result also leaves the root alone.
        return rs.Bof() && rs.Eof() ? StepResult::Return() : StepResult::Next();
      },
      Do([&] { rs.MoveFirst(); }),
      Do([&] { rs.MoveLast(); }),
      Do([&] { rs.MoveFirst(); }),
      // Every row at once; the row count is whatever the recordset holds.
      Do([&] { rows = rs.GetRows(); }),
      [&] {  // kRow
        return i < rows.size() ? StepResult::Next() : StepResult::Return();
      },
      Do([&] {
        const std::vector<Variant>& row = rows[i];
        // Each row is one step and i only advances in the following step, so a Retry answer reruns
        // this row and Ignore skips it.
        if (row.size() < 2) throw Error(9, "Subscript out of range");
        const std::string code = util_.ValorCampo(row[0]).ToText();
        const std::string description = util_.ValorCampo(row[1]).ToText();
        const std::string key = kRootKey + code;
        const std::string nodeText = code + " - " + description;
        // Example: after A01 (code 01) and its child A0101, row 02 gives key A02 of length 3; 3 <
        // 5 moves current up to A01, then 3 == 3 adds A02 after A01 under the root.
        for (;;) {
          if (current < 0) throw Error(91, "Object variable or With block variable not set");
          const TreeNode& at = nodes_[static_cast<std::size_t>(current)];
          const int64_t mine = text::Len(key);
          const int64_t theirs = text::Len(at.key);
          if (mine > theirs) {
            current = AddNode(current, -1, key, code, description, nodeText);
            return;
          }
          if (mine == theirs) {
            // The new node is inserted right after current, so siblings keep the rows' order.
            current = AddNode(at.parent, current, key, code, description, nodeText);
            return;
          }
          current = at.parent;
        }
      }),
      [&] {
        ++i;
        return StepResult::Goto(kRow);
      },
  };
  RunSteps(steps, [this](const Error& e) {
    return int{util_.TratarError(e, std::nullopt, "ArmarTreeVAutomatico")};
  });
}

void Lib_FrmCons3Tree::Form_Unload() {
  // An error while clearing is shown to the operator instead of escaping the unload.
  try {
    RemoveAllNodes();
  } catch (const Error& e) {
    MsgBox(e.Description(), style::kCritical, "Aviso al Operador");
  }
}

void Lib_FrmCons3Tree::Form_QueryClose() { CmdCancelar_Click(); }

// ---- Searching ----

void Lib_FrmCons3Tree::SetBoxText(int i, const std::string& newText) {
  // Only search box 0 is handled; any other index is ignored.
  if (i != 0) return;
  boxText_ = newText;
  CmbSearch_Change(i);
}

bool Lib_FrmCons3Tree::Matches(const TreeNode& node, int index) const {
  // Index 0 is the root, matched on its display text; every other node is matched on its trimmed
  // code or description.
  if (index == 0) return BeginsWith(node.text, boxText_);
  return BeginsWith(text::Trim(node.code), boxText_) || BeginsWith(text::Trim(node.description), boxText_);
}

void Lib_FrmCons3Tree::Reveal(int index) {
  // Expands every ancestor up to the top so the node can be seen; the node's own expansion is left
  // as it is.
  for (int p = nodes_[static_cast<std::size_t>(index)].parent; p >= 0; p = nodes_[static_cast<std::size_t>(p)].parent) {
    nodes_[static_cast<std::size_t>(p)].expanded = true;
  }
}

void Lib_FrmCons3Tree::CmbSearch_Change(int i) {
  if (i != 0) return;
  try {
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      // The first match in the order of addition wins; with no match the selection stays as it
      // was, and any error simply ends the search.
      if (Matches(nodes_[n], static_cast<int>(n))) {
        selected_ = static_cast<int>(n);
        Reveal(selected_);
        return;
      }
    }
  } catch (const Error&) {
  }
}

void Lib_FrmCons3Tree::CmbSearch_Click(int i) { CmbSearch_Change(i); }

void Lib_FrmCons3Tree::CmbSearch_KeyDown(int i, int keyCode, int /*shift*/) {
  if (i != 0) return;
  switch (keyCode) {
    case key::kF5:
      ServerSearch();
      break;
    case key::kDown:
    case key::kUp:
    case key::kPageDown:
    case key::kPageUp:
      // Arrow and page keys hand the focus to the tree so the operator can browse the nodes.
      MoveFocus(kFocusTree);
      break;
    default:
      break;
  }
}

void Lib_FrmCons3Tree::ServerSearch() {
  std::string connector;
  RunIgnoringErrors({
      Do([&] { ordenSql_.clear(); }),
      // Only the window's own "order by" splits the query (an "order by" typed in an
      // earlier search lies inside its quoted condition).
      Do([&] { orderSplit_.Split(SQL, sqlBase_, ordenSql_); }),
      Do([&] { connector = text::Contains(SQL, "where") ? " and " : " where "; }),
      Do([&] { boxField_ = kSearchField; }),
      // The typed text sits inside a quoted literal: its quotes are doubled.
      Do([&] {
        // Example: base select C, D from T without a where and typed text ab give select C, D from
        // T where Descripcion like '%ab%' followed by the order clause.
        SQL = sqlBase_ + connector + boxField_ + " like '%" + text::QuoteSql(boxText_) + "%' " + ordenSql_;
        orderSplit_.Built(SQL, ordenSql_.size());
      }),
      Do([&] { SetBoxText(0, ""); }),
      Do([&] { sqlBase_ = SQL; }),
      Do([&] { Form_Load(); }),
  });
}

void Lib_FrmCons3Tree::MoveFocus(int target) {
  focusTarget_ = target;
  // The serial lets the view treat two moves to the same target as two separate moves.
  ++focusSerial_;
}

// ---- The tree ----

void Lib_FrmCons3Tree::SelectNode(int index) {
  // -1 is accepted and clears the selection; any other index out of range is ignored.
  if (index < -1 || index >= static_cast<int>(nodes_.size())) return;
  selected_ = index;
  if (index >= 0) Reveal(index);
}

void Lib_FrmCons3Tree::SetExpanded(int index, bool expanded) {
  if (index < 0 || index >= static_cast<int>(nodes_.size())) return;
  // Index 0, the root, cannot be collapsed.
  nodes_[static_cast<std::size_t>(index)].expanded = expanded || index == 0;
}

void Lib_FrmCons3Tree::SetChecked(int index, bool checked) {
  if (index < 0 || index >= static_cast<int>(nodes_.size())) return;
  nodes_[static_cast<std::size_t>(index)].checked = checked;
  TreeV_NodeCheck(index);
}

void Lib_FrmCons3Tree::TreeV_NodeCheck(int index) {
  if (index < 0 || index >= static_cast<int>(nodes_.size())) return;
  // Children, grandchildren and great-grandchildren take their parent's state; a level
  // further down, and every ancestor, keep theirs.
  std::vector<int> level = {index};
  // Three passes, one level each: every pass copies each parent's state to its children and
  // collects them for the next pass.
  for (int depth = 0; depth < 3; ++depth) {
    std::vector<int> next;
    for (int parent : level) {
      const TreeNode& p = nodes_[static_cast<std::size_t>(parent)];
      for (int child : p.children) {
        nodes_[static_cast<std::size_t>(child)].checked = p.checked;
        next.push_back(child);
      }
    }
    level = std::move(next);
  }
}

void Lib_FrmCons3Tree::TreeV_DblClick() { CmdAceptar_Click(); }

// ---- Buttons ----

void Lib_FrmCons3Tree::CmdAceptar_Click() {
  const FixedTable* table = FixedTableFor(CampoDevuelto);
  const ErrorHandler handler = [this](const Error& e) {
    return int{util_.TratarError(e, std::nullopt, "CmdAceptar_Click")};
  };
  if (checkBoxes_) {
    // Every ticked node in the order the nodes were added; ValorDevuelto is left alone.
    std::size_t n = 0;
    // Step indices of the loop test and of the Hide step in the list below.
    constexpr std::size_t kNode = 0;
    constexpr std::size_t kHide = 3;
    RunSteps(
        {
            [&] {  // kNode
              return n < nodes_.size() ? StepResult::Next() : StepResult::Goto(kHide);
            },
            Do([&] {
              const TreeNode& node = nodes_[n];
              // Unticked nodes add nothing, and neither does any node when CampoDevuelto names no
              // fixed table.
              if (!node.checked || !table) return;
              if (!Valores) throw Error(91, "Object variable or With block variable not set");
              const std::string code = CodeOf(node);
              // Only IDPOSICION values are fetched from their table, and a code missing there adds
              // nothing; for the other tables the node's trimmed code is the value.
              if (text::EqualsNoCase(table->campo, "IDPOSICION")) {
                ado::Recordset rs;
                if (SharedSource().ExisteEnTabla(table->tabla, code, table->clave, &rs, Variant(int16_t{8}))) {
                  Valores->push_back(Variant(util_.ValorCampo(rs.Fields(CampoDevuelto)).ToText()));
                }
              } else {
                Valores->push_back(Variant(text::Trim(code)));
              }
            }),
            [&] {
              ++n;
              return StepResult::Goto(kNode);
            },
            Do([&] { Hide(); }),  // kHide
        },
        handler);
    return;
  }
  std::string code;
  ado::Recordset rs;
  bool found = false;
  // Index of the Hide step, reached directly when CampoDevuelto names no fixed table, which leaves
  // ValorDevuelto as it was.
  constexpr std::size_t kHide = 5;
  RunSteps(
      {
          // Nothing selected: the window closes with nothing set.
          [&] {
            if (selected_ >= 0) return StepResult::Next();
            Hide();
            return StepResult::Return();
          },
          Do([&] { code = CodeOf(nodes_[static_cast<std::size_t>(selected_)]); }),
          [&] { return table ? StepResult::Next() : StepResult::Goto(kHide); },
          Do([&] {
            // A code not found in the table makes ValorDevuelto an empty text in the next step.
            found = SharedSource().ExisteEnTabla(table->tabla, code, table->clave, &rs, Variant(int16_t{8}));
          }),
          Do([&] { ValorDevuelto = found ? util_.ValorCampo(rs.Fields(CampoDevuelto)) : Variant(std::string()); }),
          Do([&] { Hide(); }),  // kHide
      },
      handler);
}

void Lib_FrmCons3Tree::CmdCancelar_Click() {
  // Clears every result so the lookup request reads a cancel, and still hides the window if an
  // earlier step fails.
  RunIgnoringErrors({
      Do([&] { ValorDevuelto = Variant(std::string()); }),
      Do([&] { CmpsDevueltos = nullptr; }),
      Do([&] { Valores = nullptr; }),
      Do([&] { Hide(); }),
  });
}

void Lib_FrmCons3Tree::CmdNueva_Click() {
  // Rebuilds from the current SQL, so a query narrowed by a server search is kept.
  RunIgnoringErrors({Do([&] { ArmarTreeVAutomatico(); })});
}

void InstallTreeWindow() {
  // Every lookup request gets a new window from this factory.
  SetTreeWindowFactory([] { return std::make_unique<Lib_FrmCons3Tree>(); });
}

}  // namespace vz
