// Every form that code anywhere in the dealership opens by class name is registered once the
// modules and the core have registered theirs: a name without an opener leaves its button
// or menu entry disabled for good.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "dealer/form_registry.h"
#include "dealer/main_window.h"
#include "dealer/modules.h"

namespace {

// Form class names written as string literals in the sources under `root` (tests aside),
// with the file and line of their first use.
QMap<QString, QString> FormNamesInSources(const QString& root) {
  static const QRegularExpression literal(QStringLiteral(R"re("(T(?:Form|Frm)_[A-Za-z0-9_]+)")re"));
  QMap<QString, QString> names;
  QDirIterator it(root, {"*.cpp", "*.h", "*.inc"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("/tests/") || path.contains("/bench/")) continue;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    int lineNo = 0;
    while (!f.atEnd()) {
      const QString line = QString::fromUtf8(f.readLine());
      ++lineNo;
      for (const auto& m : literal.globalMatch(line)) {
        const QString name = m.captured(1);
        if (!names.contains(name)) names.insert(name, QDir(root).relativeFilePath(path) + ":" + QString::number(lineNo));
      }
    }
  }
  return names;
}

TEST(EveryForm, OpenedByNameAnywhereIsRegistered) {
  dealer::modules::RegisterForms();
  dealer::RegisterCoreForms();
  const QString root = qEnvironmentVariable("SUITE_SOURCE_DIR") + "/dealer";
  const QMap<QString, QString> named = FormNamesInSources(root);
  ASSERT_GT(named.size(), 100) << "the sources were not found under " << root.toStdString();
  ASSERT_TRUE(named.contains("TForm_wx_clda_add_mx"));

  // Names that are never opened through the registry: the sales bill builds its fixed print
  // forms itself and uses their class names only as names.
  const QSet<QString> namedOnly = {"TForm_xs_xsd_print", "TForm_xs_xsd_print_table", "TForm_xs_xsd_zzs_print",
                                   "TForm_xs_xsd_zzs_print_table"};
  QStringList missing;
  for (auto it = named.cbegin(); it != named.cend(); ++it)
    if (!namedOnly.contains(it.key()) && !dealer::HasForm(it.key())) missing << it.key() + " (" + it.value() + ")";
  EXPECT_TRUE(missing.isEmpty()) << missing.join("\n").toStdString();

  // The menu's own entries name their forms in its table.
  for (const dealer::MenuEntry& e : dealer::MainMenuEntries())
    if ((e.kind == "open" || e.kind == "bill" || e.kind == "query") && e.form.startsWith("T"))
      EXPECT_TRUE(dealer::HasForm(e.form)) << e.name.toStdString() << " " << e.form.toStdString();
}

}  // namespace
