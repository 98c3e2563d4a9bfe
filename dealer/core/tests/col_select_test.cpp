/*
 * Checks the dialog that hides, reorders and sizes a grid's columns and stores the layout in an
 * ini file. A test builds a small list form, works the dialog on its grid and, where saving
 * matters, builds a second form from the same file to see what was kept. The section name ties the
 * two together: the dialog writes under it and RestoreLayout reads from it. The last test reaches
 * the dialog through the form registry.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include "dealer/testing/core_fixture.h"
#include "dealer/col_select.h"
#include "dealer/form_registry.h"
#include "report/preview.h"
#include "vcl/grid.h"

namespace {

using dealer::TFrm_ColSelect;

class ColSelectTest : public dealer::testing::AccountSetTest {
 protected:
  // A list form as the modules make them: a grid of three columns restored from the file.
  struct ListForm {
    vcl::Form form;
    vcl::Query q;
    vcl::DataGrid* grid;
    ListForm(vcl::Connection& c, const QString& ini) : q(c) {
      q.SetSQL("select lb, mc, bh from DataDictionary order by id");
      q.Open();
      // The third column has a designed width of 90, which lets a test see whether a blank width
      // entry leaves it alone.
      grid = vcl::NewDataGrid(&form, "GridEh_x", &q,
                              {{.fieldName = "lb", .title = "类别"}, {.fieldName = "mc", .title = "名称"},
                               {.fieldName = "bh", .title = "编号", .width = 90}});
      // Comes after the columns are defined, because the stored layout is applied to them. With no
      // file yet, the grid keeps its design.
      grid->RestoreLayout(ini, "TForm_x$GridEh_x");
    }
  };
  QString Ini() const { return dir_.filePath("SaveGrid.ini"); }
  // Returns the field names in display order, so one comparison covers both hiding and moving.
  static QStringList Visible(vcl::DataGrid* g) {
    QStringList out;
    for (const vcl::GridColumn& c : g->Columns())
      if (c.visible) out << c.fieldName;
    return out;
  }
  QTemporaryDir dir_;
};

TEST_P(ColSelectTest, AHiddenColumnStaysHiddenOnReopening) {
  {
    ListForm list(*conn_, Ini());
    TFrm_ColSelect dlg(list.grid, "TForm_x$GridEh_x", Ini());
    EXPECT_TRUE(dlg.C_save->isChecked());
    ASSERT_EQ(dlg.CLB->count(), 3);
    dlg.CLB->item(1)->setCheckState(Qt::Unchecked);  // 名称
    // Move works on the current row, so the row is chosen first. Moving row 2 to 0 turns lb, mc,
    // bh into bh, lb, mc; with mc unticked, bh and lb stay visible.
    dlg.CLB->setCurrentRow(2);                        // 编号 to the top, width left blank
    dlg.E_width->clear();
    dlg.Move(0);
    dlg.CB_kind->setCurrentIndex(5);
    dlg.KindChanged(5);  // 合计值: its own field, and the footer line comes on
    EXPECT_EQ(dlg.CB_field->currentText(), "bh");
    EXPECT_TRUE(dlg.C_hj->isChecked());
    dlg.OkClick();
    EXPECT_EQ(Visible(list.grid), QStringList({"bh", "lb"}));
    EXPECT_TRUE(list.grid->FooterVisible());
    EXPECT_EQ(list.grid->Column(list.grid->FindColumn("bh")).footerKind, vcl::FooterKind::Sum);
    // The width box was cleared, and a blank entry keeps the old width instead of setting 0.
    EXPECT_EQ(list.grid->Column(list.grid->FindColumn("bh")).width, 90);
  }
  // The first form is gone by now, so this one can know the layout only from the file.
  ListForm again(*conn_, Ini());
  EXPECT_EQ(Visible(again.grid), QStringList({"bh", "lb"}));
  // Only the layout is kept: the footer comes back as designed.
  EXPECT_FALSE(again.grid->FooterVisible());
  EXPECT_EQ(again.grid->Column(again.grid->FindColumn("bh")).footerKind, vcl::FooterKind::None);
}

TEST_P(ColSelectTest, CancelChangesNothingAndRestoreErasesTheLayout) {
  ListForm list(*conn_, Ini());
  {
    TFrm_ColSelect dlg(list.grid, "TForm_x$GridEh_x", Ini());
    dlg.CLB->item(0)->setCheckState(Qt::Unchecked);
    dlg.reject();
  }
  EXPECT_EQ(Visible(list.grid), QStringList({"lb", "mc", "bh"}));
  // Cancelling leaves the grid as it was and does not create the ini file either.
  EXPECT_FALSE(QFile::exists(Ini()));
  {
    TFrm_ColSelect dlg(list.grid, "TForm_x$GridEh_x", Ini());
    dlg.CLB->item(0)->setCheckState(Qt::Unchecked);
    dlg.OkClick();  // saved with the default ticks, even with nothing else changed
  }
  EXPECT_TRUE(QSettings(Ini(), QSettings::IniFormat).childGroups().size() > 0);
  {
    TFrm_ColSelect dlg(list.grid, "TForm_x$GridEh_x", Ini());
    dlg.C_restore->setChecked(true);  // with 保存 still ticked: erased in the end
    dlg.OkClick();
  }
  // A new form is needed to see the erased layout: it finds nothing stored and shows the three
  // designed columns, although lb was unticked and saved before.
  ListForm again(*conn_, Ini());
  EXPECT_EQ(Visible(again.grid), QStringList({"lb", "mc", "bh"}));
}

TEST_P(ColSelectTest, ListFormsOpenItWithTheGridsSection) {
  dealer::RegisterColSelect();
  ListForm list(*conn_, Ini());
  QString section;
  // The hook receives the dialog when it is opened, so the test can work it without a user.
  report::ScopedDialogHook hook([&](QDialog& d) {
    auto* dlg = dynamic_cast<TFrm_ColSelect*>(&d);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->TargetGrid, list.grid);
    // Saving is switched off, so the change reaches the grid without writing the file.
    dlg->C_save->setChecked(false);
    dlg->CLB->item(2)->setCheckState(Qt::Unchecked);
    dlg->OkClick();
  });
  // The tag serves twice: whole, it is the ini section, and the part after the $ names the grid to
  // look for in the owner.
  dealer::OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_x$GridEh_x", .owner = &list.form});
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(Visible(list.grid), QStringList({"lb", "mc"}));
  dealer::OpenForm({.formClass = "TFrm_ColSelect", .callerTag = "TForm_x$NoSuchGrid", .owner = &list.form});
  // A tag that names no grid in the owner opens nothing, so the count stays at 1.
  EXPECT_EQ(hook.Count(), 1);
}

// Runs on SQLite alone: the dialog works on the grid and the ini file, and the database just
// supplies the columns.
INSTANTIATE_TEST_SUITE_P(Engines, ColSelectTest, ::testing::Values(vcl::Engine::SQLite), vcl::testing::EngineParamName);

}  // namespace
