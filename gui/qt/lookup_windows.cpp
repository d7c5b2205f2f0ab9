// QtUi::ShowLookup: a lookup window is shown by the view of its kind, the list window by
// LookupListView and the tree window by LookupTreeView; any other kind runs its load and
// is cancelled, like a Ui that cannot show it.
#include "lookup/lib_frm_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "lookup_list_view.h"
#include "lookup_tree_view.h"
#include "qt_ui.h"

namespace vz::gui {

void QtUi::ShowLookup(LookupWindow& window) {
  if (auto* list = dynamic_cast<Lib_FrmCons3*>(&window)) {
    ShowListLookup(*list);
  } else if (auto* tree = dynamic_cast<Lib_FrmCons3Tree*>(&window)) {
    ShowTreeLookup(*tree);
  } else {
    window.Form_Load();
    if (!window.Hidden()) window.Form_QueryClose();
  }
}

}  // namespace vz::gui
