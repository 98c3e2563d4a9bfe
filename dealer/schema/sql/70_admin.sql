-- Month-end stock closings: a copy of every Stock row per closing, stamped with the
-- closing date (jcrq) and the date of the closing before it (jcrq_sc).
CREATE TABLE IF NOT EXISTS Stock_bak (
  {{identity id}},
  pjbm text NOT NULL DEFAULT '',
  pjmc text NOT NULL DEFAULT '',
  pjmc_jm text NOT NULL DEFAULT '',
  ycbm text NOT NULL DEFAULT '',
  hhm text NOT NULL DEFAULT '',
  pjfl text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  tycx text NOT NULL DEFAULT '',
  cd text NOT NULL DEFAULT '',
  ck text NOT NULL DEFAULT '',
  dw text NOT NULL DEFAULT '',
  rksl {{decimal}} NOT NULL DEFAULT 0,
  pdsl {{decimal}} NOT NULL DEFAULT 0,
  jhdj {{decimal}} NOT NULL DEFAULT 0,
  ycdj {{decimal}} NOT NULL DEFAULT 0,
  lsdj {{decimal}} NOT NULL DEFAULT 0,
  pfdj {{decimal}} NOT NULL DEFAULT 0,
  dbdj {{decimal}} NOT NULL DEFAULT 0,
  wbdj {{decimal}} NOT NULL DEFAULT 0,
  hw text NOT NULL DEFAULT '',
  kcsx {{decimal}} NOT NULL DEFAULT 0,
  kcxx {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  jcrq text,
  jcrq_sc text
);
CREATE INDEX IF NOT EXISTS ix_stock_bak_jcrq ON Stock_bak (jcrq);
