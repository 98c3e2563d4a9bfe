#include "dealer/print_layout.h"

#include <array>

namespace dealer {

QString PresetLeft(int slot) {
  static const std::array<int, 22> kLeft = {5,   120, 230, 310, 350, 390, 430, 500, 590, 670, 680,
                                            690, 700, 710, 720, 730, 740, 750, 760, 770, 780, 790};
  return slot >= 0 && slot < int(kLeft.size()) ? QString::number(kLeft[size_t(slot)]) : QString();
}

PrintLayout LoadPrintLayout(vcl::Connection& conn, const QString& key, const QString& title,
                            QVector<PrintColumn> offered) {
  for (int i = 0; i < offered.size(); ++i)
    if (offered[i].left.isEmpty()) offered[i].left = PresetLeft(i);
  PrintLayout layout{title, offered};
  vcl::Query q(conn);
  q.SetSQL("select title, dyzdmc, zbj, xsws from PrintEstablish where bm = :bm order by id").Bind("bm", key).Open();
  if (q.Eof()) return layout;
  layout.title = q.FieldByName("title").AsString();
  for (; !q.Eof(); q.Next()) {
    for (PrintColumn& c : layout.columns) {
      if (c.caption != q.FieldByName("dyzdmc").AsString()) continue;
      c.ticked = true;
      c.left = q.FieldByName("zbj").AsString();
      c.mask = q.FieldByName("xsws").AsString();
    }
  }
  return layout;
}

void SavePrintLayout(vcl::Connection& conn, const QString& key, const PrintLayout& layout) {
  vcl::Transaction t(conn);
  // Two workstations saving one layout at once: the second waits, and then replaces the
  // first's rows instead of adding its own to them.
  vcl::LockTableForWrite(conn, "PrintEstablish");
  conn.Exec("delete from PrintEstablish where bm = :bm", {{"bm", key}});
  for (const PrintColumn& c : layout.columns) {
    if (!c.ticked) continue;
    conn.Exec("insert into PrintEstablish (bm, title, dyzd, dyzdmc, zbj, xsws) values (:bm, :t, :f, :c, :z, :x)",
              {{"bm", key}, {"t", layout.title}, {"f", c.field}, {"c", c.caption}, {"z", c.left}, {"x", c.mask}});
  }
  t.Commit();
}

}  // namespace dealer
