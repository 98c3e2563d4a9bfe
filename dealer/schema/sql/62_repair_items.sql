-- The repair item catalogue: labour the workshop charges by the hour. Codes and names
-- may repeat. The two totals are hours times hourly price, kept by the database.
CREATE TABLE IF NOT EXISTS RepairItem (
  {{identity id}},
  wxxmbm text NOT NULL DEFAULT '',
  wxxmmc text NOT NULL DEFAULT '',
  wxxmmc_jm text NOT NULL DEFAULT '',
  cx text NOT NULL DEFAULT '',
  cx_jm text NOT NULL DEFAULT '',
  bzgs {{decimal}} NOT NULL DEFAULT 0,
  bzgs_dj {{decimal}} NOT NULL DEFAULT 0,
  bzgs_zje {{decimal}} GENERATED ALWAYS AS (round(bzgs * bzgs_dj, 4)) STORED,
  nbgs {{decimal}} NOT NULL DEFAULT 0,
  nbgs_dj {{decimal}} NOT NULL DEFAULT 0,
  nbgs_zje {{decimal}} GENERATED ALWAYS AS (round(nbgs * nbgs_dj, 4)) STORED,
  bz text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT '',
  car_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_repairitem_name_model ON RepairItem (wxxmmc, cx);
CREATE INDEX IF NOT EXISTS ix_repairitem_drph ON RepairItem (drph);
