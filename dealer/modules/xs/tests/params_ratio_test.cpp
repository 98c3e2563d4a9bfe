// The sales page of the system parameters feeds the sales bill's prices.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include "dealer/system_params_form.h"
#include "dealer/xs/sales.h"
#include "vcl/forms.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

class ParamsRatioTest : public testing::SalesTest {};

TEST_P(ParamsRatioTest, ASavedRatioPricesTheNextBill) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs form(conn());
  form.onSaved = [this] { RefreshParams(conn(), {}); };
  form.ShowPage(TForm_sjwh_xtcs::SalesPage);
  form.Edit("xs_xsdja")->setText("0.55");
  form.Radio("R_xsj2")->setChecked(true);  // customer prices as ratios of the sales price
  ASSERT_TRUE(form.SavePage(TForm_sjwh_xtcs::SalesPage));

  StockPrices stock;
  stock.lsdj = 100;
  stock.lsdj1 = 77;
  const auto proposal = ProposePrices(BillType::Sale, "XSJ_A", stock, "", "", PriceSettings::FromParams());
  ASSERT_TRUE(proposal.has_value());
  EXPECT_EQ(proposal->sale, 55);
}

INSTANTIATE_TEST_SUITE_P(Engines, ParamsRatioTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
