-- Staff of the beauty side by kind (经手人 handlers, 美容师 beauticians, 顾问 advisers).
CREATE TABLE IF NOT EXISTS CA_Data_SalesMan (
  {{identity id}},
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  lx text NOT NULL DEFAULT '',
  bh text NOT NULL DEFAULT '',
  mc text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  Del text NOT NULL DEFAULT '0',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_ca_data_salesman_lx ON CA_Data_SalesMan (lx, bh);
