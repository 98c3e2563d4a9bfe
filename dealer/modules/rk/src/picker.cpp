/*
 * Lets the user find a part name by its first letters and writes the choice back into the form
 * that asked. An opener goes through OpenForm or OpenPartNamePicker with a caller tag; typing
 * reruns Search, and Choose looks the tag up in kTargets to fill the opener's boxes by name. The
 * tag must be set before the dialog runs, since a choice with an unlisted tag closes the picker
 * and writes nothing. RegisterForms ties the class names to these dialogs and has to run before
 * they are opened by name.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/stock_forms.h"

namespace dealer::rk {

namespace {

// While this is empty the picker runs as an ordinary modal dialog; a runner set here takes the
// place of exec.
std::function<void(TForm_pjmc_search&)> g_pickerRunner;

// What a choice writes into the opener named by the caller tag: the opener's global form
// variable and whether the short codes go along.
struct PickTarget {
  const char* tag;
  const char* form;
  bool withCodes;
};
// Choose does not stop at the first match, so a tag listed twice would write to both forms.
const PickTarget kTargets[] = {
    {"RKD_ADD", "Form_rk_rkd", true},
    {"RK_EDIT", "Form_rk_rkd_edit", false},
    {"RK_EDIT_RK", "Form_rk_rkd_edit_rk", false},
    {"CK_SGLR", "Form_xs_xsd_sglr", false},
    {"CK_JJ", "Form_xs_xsd_jj", false},
    {"WXJJ_SGLR", "Form_xs_xsd_jj_dd", false},
};

}  // namespace

void SetPickerRunner(std::function<void(TForm_pjmc_search&)> runner) { g_pickerRunner = std::move(runner); }

TForm_pjmc_search::TForm_pjmc_search(QWidget* parent) : vcl::Form(parent), Query_pjmc(Data().Conn) {
  setObjectName("Form_pjmc_search");
  setWindowTitle("配件简码查询");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("配件简码:", this));
  pjmc = new QLineEdit(this);
  pjmc->setObjectName("pjmc");
  lay->addWidget(pjmc);
  vcl::GridColumn c;
  c.fieldName = "pjmc";
  c.title = "配件名称";
  c.width = 220;
  GridEh_pjmc = vcl::NewDataGrid(this, "GridEh_pjmc", &Query_pjmc, {c});
  lay->addWidget(GridEh_pjmc);
  resize(300, 400);
  connect(pjmc, &QLineEdit::textChanged, this, &TForm_pjmc_search::Search);
  connect(GridEh_pjmc, &QAbstractItemView::doubleClicked, this, &TForm_pjmc_search::Choose);
  // Installed on the application, the filter sees events for every widget, so eventFilter must
  // pass on whatever is not for its own two. Both exist by now.
  qApp->installEventFilter(this);  // before the form's own key navigation
  pjmc->setFocus();
}

void TForm_pjmc_search::Search() {
  const QString x = pjmc->text();
  // The empty search still selects the same columns, so the grid keeps its field but shows no
  // rows.
  Query_pjmc.SetSQL(x.isEmpty() ? QString("select id, pjmc, pjmc_jm, pjmc_wbjm from AccessoriesName where 1 = 0")
                                : QString("select id, pjmc, pjmc_jm, pjmc_wbjm from AccessoriesName where "
                                          "substr(pjmc_jm, 1, :n) = :x or substr(pjmc, 1, :n) = :x "
                                          "order by pjmc_jm asc, pjmc asc"));
  // Comparing the first n characters makes % and _ ordinary text: "LX" binds n = 2.
  if (!x.isEmpty()) Query_pjmc.Bind("x", x).Bind("n", x.size());
  Query_pjmc.Open();
}

bool TForm_pjmc_search::Choose() {
  if (Query_pjmc.IsEmpty()) return false;
  // With no current row the first one is taken, so Enter in the search box picks the top hit.
  Query_pjmc.MoveTo(std::max(0, GridEh_pjmc->CurrentSourceRow()));
  for (const PickTarget& t : kTargets) {
    if (CallerTag != QLatin1String(t.tag)) continue;
    if (QWidget* form = forms::FindForm(t.form)) {
      forms::SetControlText(form, "pjmc", Query_pjmc.FieldByName("pjmc").AsString());
      // The two edit forms get no codes from here; their own handler derives them when the name
      // changes.
      if (t.withCodes) {
        forms::SetControlText(form, "pjmc_jm", Query_pjmc.FieldByName("pjmc_jm").AsString());
        forms::SetControlText(form, "pjmc_wbjm", Query_pjmc.FieldByName("pjmc_wbjm").AsString());
        if (QWidget* g = form->findChild<QWidget*>("GridEh_show")) g->hide();
      }
    }
  }
  accept();
  return true;
}

bool TForm_pjmc_search::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() != QEvent::KeyPress || (obj != pjmc && obj != GridEh_pjmc)) return false;
  auto* ke = static_cast<QKeyEvent*>(ev);
  const int key = ke->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Enter is swallowed even when nothing was found, and the picker then stays open.
    Choose();
    return true;
  }
  if (key == Qt::Key_PageDown || (obj == pjmc && key == Qt::Key_Down)) {
    GridEh_pjmc->setFocus();
    return true;
  }
  if (key == Qt::Key_PageUp) {
    pjmc->setFocus();
    return true;
  }
  if (obj == GridEh_pjmc) {
    if (forms::IsCtrlDelete(ke)) return true;
    const QString t = ke->text();
    if (key == Qt::Key_Backspace) {
      pjmc->setText(pjmc->text().chopped(pjmc->text().isEmpty() ? 0 : 1));
      return true;
    }
    // Letters and digits typed in the grid extend the search text, which reruns Search while the
    // focus stays on the list.
    if (t.size() == 1 && t[0].unicode() < 128 && t[0].isLetterOrNumber()) {
      pjmc->setText(pjmc->text() + t);
      return true;
    }
  }
  return false;
}

void OpenPartNamePicker(const QString& callerTag, QWidget* owner) {
  TForm_pjmc_search f(owner);
  f.CallerTag = callerTag;
  if (g_pickerRunner)
    g_pickerRunner(f);
  else
    f.exec();
}

void RegisterForms() {
  RegisterForm("TForm_rk_rkd", [](const OpenRequest& r) {
    // The form lives only for this call; prefix and bill code are set before FormShow so that it
    // can use them.
    TForm_rk_rkd f(r.owner);
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    f.BillPrefix = r.billPrefix;
    f.car_code->setText(r.billCode);
    f.FormShow();
    f.exec();
  });
  RegisterForm("TForm_pjmc_search", [](const OpenRequest& r) { OpenPartNamePicker(r.callerTag, r.owner); });
  RegisterStockForms();
}

}  // namespace dealer::rk
