// dealerdesk: the dealership program.
#include "vcl/forms.h"

#include "dealer/dealerdesk.h"
#include "dealer/report_functions.h"
#if defined(DEALER_HAVE_MODULES)
#include "dealer/modules.h"  // the business modules: void dealer::modules::RegisterForms()
#endif

int main(int argc, char** argv) {
  vcl::Application app(argc, argv);  // a database error in a handler is shown, not fatal
  vcl::InstallQtTranslations();       // Qt's standard dialogs in the system's language
  dealer::RegisterReportFunctions();
#if defined(DEALER_HAVE_MODULES)
  dealer::modules::RegisterForms();  // their forms become reachable from the main window
#endif
  return dealer::RunDealerDesk(app, dealer::ParseArguments(app.arguments()));
}
