-- The owner's reports.

-- Print rows of the repair income and cost reports: each user's last search of each
-- report (`report` is "mxb" for the detail report, "hzb" for the summary), in grid order.
CREATE TABLE IF NOT EXISTS Print_Wxsrcb (
  {{identity id}},
  oper_name text NOT NULL DEFAULT '',
  report text NOT NULL DEFAULT '',
  F1 text NOT NULL DEFAULT '',
  F2 text NOT NULL DEFAULT '',
  F3 text NOT NULL DEFAULT '',
  F4 text NOT NULL DEFAULT '',
  F5 text NOT NULL DEFAULT '',
  F6 text NOT NULL DEFAULT '',
  F7 text NOT NULL DEFAULT '',
  F8 text NOT NULL DEFAULT '',
  F9 text NOT NULL DEFAULT '',
  F10 text NOT NULL DEFAULT '',
  F11 text NOT NULL DEFAULT '',
  F12 text NOT NULL DEFAULT '',
  F13 text NOT NULL DEFAULT '',
  F14 text NOT NULL DEFAULT '',
  F15 text NOT NULL DEFAULT '',
  F16 text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_print_wxsrcb_user ON Print_Wxsrcb (oper_name, report, id);

-- The ways a beauty service item is sold: a counted card opened for it, a visit paid
-- without a card, a visit deducted from a card.
CREATE TABLE IF NOT EXISTS ServiceItems_CountType (
  {{identity id}},
  bh text NOT NULL DEFAULT '',
  lx text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0'
);
INSERT INTO ServiceItems_CountType (bh, lx) SELECT '1', '办次数卡'
  WHERE NOT EXISTS (SELECT 1 FROM ServiceItems_CountType WHERE bh = '1');
INSERT INTO ServiceItems_CountType (bh, lx) SELECT '2', '非卡消费'
  WHERE NOT EXISTS (SELECT 1 FROM ServiceItems_CountType WHERE bh = '2');
INSERT INTO ServiceItems_CountType (bh, lx) SELECT '3', '扣减次数'
  WHERE NOT EXISTS (SELECT 1 FROM ServiceItems_CountType WHERE bh = '3');
