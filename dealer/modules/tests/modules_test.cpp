// The modules library registers the forms that the main window opens by class name.
#include <gtest/gtest.h>

#include "dealer/form_registry.h"
#include "dealer/modules.h"

namespace {

// Checks a fixed list of class names, so a form added to a module goes unnoticed here until its
// name is added too.
TEST(Modules, RegisterTheFormsOfTheBuiltModules) {
  // Only the modules register here, without RegisterCoreForms, so a core form's name does not
  // belong in the list below.
  dealer::modules::RegisterForms();
  // The names are plain strings, so renaming a form class still compiles and shows up only when
  // this runs. EXPECT rather than ASSERT lets the loop go on, so one run reports every
  // unregistered name.
  for (const char* form : {"TForm_khgl_khda", "TForm_khgl_gysda", "TForm_khgl_khda_add", "TForm_khgl_gysda_add",
                           "TForm_khda_search", "TForm_gysda_search", "TForm_cwgl_ckysk", "TForm_cwgl_rkyfk",
                           "TForm_cwgl_wx_ysk", "TForm_cwgl_yskls", "TForm_cwgl_yfkls", "TForm_cwgl_wx_ysk_ls",
                           "TForm_cwgl_ckysk_js_tf", "TForm_cwgl_ckysk_zkrq", "TForm_cwgl_wx_ysk_zkrq",
                           "TForm_cwgl_wx_ysk_kp", "TForm_ysk_old", "TForm_yfk_old", "TForm_wxysk_old",
                           "TForm_cwgl_ckysk_hz", "TForm_cwgl_rkyfk_hz", "TForm_cwgl_wx_ysk_hz",
                           "TForm_cwgl_srzcdj", "TForm_cwgl_zcdj", "TForm_cwgl_srzcdj_excel", "TForm_cwgl_zcdj_excel",
                           "TForm_cwgl_ckysk_mr",
                           "TForm_kc_kccx", "TForm_kc_kcxg", "TForm_kc_kccx_log", "TForm_kc_dysz", "TForm_kc_dysz_all",
                           "TForm_rk_rkd_edit_rk", "TForm_kc_kcxg_sctp", "TForm_kc_kcxg_sctp2"})
    EXPECT_TRUE(dealer::HasForm(form)) << form;
}

}  // namespace
