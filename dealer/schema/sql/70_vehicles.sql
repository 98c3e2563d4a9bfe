-- Vehicle files of the workshop: one row per vehicle, known by its plate. The dates
-- ("yyyy-MM-dd", empty when unset) drive the daily reminders.
CREATE TABLE IF NOT EXISTS RepairCustomer (
  {{identity id}},
  cphm text NOT NULL DEFAULT '',
  cphm_jm text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cxfl text NOT NULL DEFAULT '',
  syxz text NOT NULL DEFAULT '',
  cp text NOT NULL DEFAULT '',
  csys text NOT NULL DEFAULT '',
  fdjh text NOT NULL DEFAULT '',
  vinh text NOT NULL DEFAULT '',
  dph text NOT NULL DEFAULT '',
  khmc text NOT NULL DEFAULT '',
  khmc_jm text NOT NULL DEFAULT '',
  khdm text NOT NULL DEFAULT '',
  dz text NOT NULL DEFAULT '',
  lxr text NOT NULL DEFAULT '',
  lxdh text NOT NULL DEFAULT '',
  yb text NOT NULL DEFAULT '',
  khzh text NOT NULL DEFAULT '',
  khyh text NOT NULL DEFAULT '',
  sh text NOT NULL DEFAULT '',
  xyed text NOT NULL DEFAULT '',
  bdh text NOT NULL DEFAULT '',
  tbdw text NOT NULL DEFAULT '',
  tbfs text NOT NULL DEFAULT '',
  tbrq text NOT NULL DEFAULT '',
  txrq text NOT NULL DEFAULT '',
  nsrq text NOT NULL DEFAULT '',
  jxznsrq text NOT NULL DEFAULT '',
  srrq text NOT NULL DEFAULT '',
  ccbh text NOT NULL DEFAULT '',
  ccrq text NOT NULL DEFAULT '',
  gmrq text NOT NULL DEFAULT '',
  bxdqrq text NOT NULL DEFAULT '',
  ssqy text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  car_date text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT '',
  yck {{decimal}} NOT NULL DEFAULT 0,
  sfyy text NOT NULL DEFAULT '0',
  dy_gsdj text NOT NULL DEFAULT '',
  dy_gsdjbl text NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX IF NOT EXISTS ux_repaircustomer_cphm ON RepairCustomer (cphm);

-- Plate prefixes offered by the vehicle form, in bh order; mr '1' marks the default.
CREATE TABLE IF NOT EXISTS RepairCustomer_Qz (
  {{identity id}},
  bh text NOT NULL DEFAULT '',
  mc text NOT NULL DEFAULT '',
  mr text NOT NULL DEFAULT '0'
);

-- Beauty bill heads with their member's card number and price level: the member the bill was
-- made for (updm_khid), or for a head without a member code the member whose plate is the
-- bill's plate. The phone (lxdh) is the head's own, which the beauty checkout fills.
{{create view}} V_Sales_Customer AS
  SELECT s.*, m.kh, m.GuestId, m.khlb_xs
  FROM Sales s LEFT JOIN CustomerMember m
    ON (s.updm_khid <> '' AND m.up_dm = s.updm_khid) OR (s.updm_khid = '' AND m.khmc = s.khmc AND m.khmc <> '');
