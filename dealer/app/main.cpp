// dealerdesk: the dealership program.
#include <QApplication>

#include "dealer/dealerdesk.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return dealer::RunDealerDesk(app, dealer::ParseArguments(app.arguments()));
}
