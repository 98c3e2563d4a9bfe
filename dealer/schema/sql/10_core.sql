-- Core tables of every account set: users and rights, settings, dictionaries, the
-- account-set list (used in the default database) and the wubi table.
--
-- Written once for SQLite and PostgreSQL. Three markers are replaced per engine before
-- the script runs: {{identity NAME}} (auto-numbered integer key), {{blob}} and
-- {{decimal}}, the type of every amount, price and quantity: NUMERIC(18,4) on
-- PostgreSQL (exact), REAL on SQLite, where every value written is rounded to four
-- decimals (bound exact decimals, round(..., 4) in computed columns and updates), so a
-- stored value is the nearest double of an exact decimal and reads back as it.
-- Settings are stored as text, as the program reads them; the defaults of the settings
-- columns are the values the program assumes when nothing was chosen.

CREATE TABLE IF NOT EXISTS SystemAccountSet (
  {{identity id}},
  ztbm text NOT NULL DEFAULT '',
  ztmc text NOT NULL DEFAULT '',
  cjsj text NOT NULL DEFAULT '',
  sjkmc text NOT NULL DEFAULT '',
  sjkbs text NOT NULL DEFAULT 'NO'
);
CREATE INDEX IF NOT EXISTS ix_systemaccountset_ztbm ON SystemAccountSet (ztbm);

CREATE TABLE IF NOT EXISTS TableUsers (
  {{identity ID}},
  DM text NOT NULL DEFAULT '',
  MC text NOT NULL DEFAULT '',
  MC_JM text NOT NULL DEFAULT '',
  MM text NOT NULL DEFAULT '',
  SYXT_YESNO text NOT NULL DEFAULT 'YES',
  GLY_YESNO text NOT NULL DEFAULT '否',
  CJGLY_BS text NOT NULL DEFAULT '*N*',
  QX text NOT NULL DEFAULT '',
  BZ text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_tableusers_mc ON TableUsers (MC);

CREATE TABLE IF NOT EXISTS ParameterPrice (
  {{identity id}},
  lsdj_bl text NOT NULL DEFAULT '1.5',
  ycdj_bl text NOT NULL DEFAULT '1.4',
  pfdj_bl text NOT NULL DEFAULT '1.3',
  dbdj_bl text NOT NULL DEFAULT '1.2',
  wbdj_bl text NOT NULL DEFAULT '1.1',
  rkppbz text NOT NULL DEFAULT 'a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck',
  rkbz text NOT NULL DEFAULT 'FJJRK',
  rk_mrzd text NOT NULL DEFAULT 'PJBM',
  rk_cxfs text NOT NULL DEFAULT '1',
  rk_dy text NOT NULL DEFAULT '0',
  rk_lock text NOT NULL DEFAULT '2',
  rk_lock_pjmc text NOT NULL DEFAULT '',
  rk_sh text NOT NULL DEFAULT '0',
  rkdr_wbjm text NOT NULL DEFAULT '0',
  rk_bmcx text NOT NULL DEFAULT '3',
  rk_mccx text NOT NULL DEFAULT '3',
  rk_kcsx text NOT NULL DEFAULT '0',
  rk_kcxx text NOT NULL DEFAULT '0',
  xs_xsdja text NOT NULL DEFAULT '1',
  xs_xsdjb text NOT NULL DEFAULT '1',
  xs_xsdjc text NOT NULL DEFAULT '1',
  xs_xsdjd text NOT NULL DEFAULT '1',
  xsd_xsdj text NOT NULL DEFAULT '0',
  jdmr text NOT NULL DEFAULT 'KHMC',
  jdmr_bmmc text NOT NULL DEFAULT 'PJMC',
  ck_search text NOT NULL DEFAULT 'ZJ',
  xs_ckcx text NOT NULL DEFAULT '0',
  xs_ckpx text NOT NULL DEFAULT 'ID',
  xs_gjcx1 text NOT NULL DEFAULT '1',
  xs_gjcx2 text NOT NULL DEFAULT '2',
  xs_gjcx3 text NOT NULL DEFAULT '2',
  xsd_tycx text NOT NULL DEFAULT '1',
  xsd_gbwz text NOT NULL DEFAULT '0',
  xs_cksl text NOT NULL DEFAULT '1',
  xs_cksj text NOT NULL DEFAULT '1',
  xs_sh text NOT NULL DEFAULT '0',
  xs_syysxs text NOT NULL DEFAULT '0',
  cbjbs text NOT NULL DEFAULT '0',
  cbjmm text NOT NULL DEFAULT '',
  cbjjs text NOT NULL DEFAULT '0',
  cbjs text NOT NULL DEFAULT '1000',
  xs_dy text NOT NULL DEFAULT '0',
  xs_symm text NOT NULL DEFAULT '0',
  xs_kdmm text NOT NULL DEFAULT '',
  qt_dh text NOT NULL DEFAULT '1',
  qt_bmcx text NOT NULL DEFAULT '3',
  qt_mccx text NOT NULL DEFAULT '3',
  qt_jcrq text NOT NULL DEFAULT '1',
  qt_syjc text NOT NULL DEFAULT '0',
  qt_xsjj text NOT NULL DEFAULT '2',
  xs_gzjgqy text NOT NULL DEFAULT '0',
  qt_ckmc text NOT NULL DEFAULT '',
  qt_cxck text NOT NULL DEFAULT '0',
  qt_cxxs text NOT NULL DEFAULT '0',
  qt_mhcx text NOT NULL DEFAULT '0',
  qt_xskey text NOT NULL DEFAULT '1',
  qt_main text NOT NULL DEFAULT '0',
  xsd_winmax text NOT NULL DEFAULT '0',
  rkd_winmax text NOT NULL DEFAULT '0',
  mrtx_show text NOT NULL DEFAULT '0',
  info_type text NOT NULL DEFAULT '0',
  info_link text NOT NULL DEFAULT '',
  bf_path text NOT NULL DEFAULT '',
  qt_dyys text NOT NULL DEFAULT '默认打印',
  qt_dydk text NOT NULL DEFAULT 'LPT1',
  wxd_printname text NOT NULL DEFAULT '',
  mr_dyys text NOT NULL DEFAULT 'pos58小票打印',
  mr_czdyys text NOT NULL DEFAULT 'pos58小票打印',
  print_bt text NOT NULL DEFAULT '15',
  print_bt_top text NOT NULL DEFAULT '5',
  print_zwdx text NOT NULL DEFAULT '10',
  print_hjdx text NOT NULL DEFAULT '10',
  print_top text NOT NULL DEFAULT '3',
  print_left text NOT NULL DEFAULT '3',
  print_zzcd text NOT NULL DEFAULT '0',
  print_cz text NOT NULL DEFAULT '25',
  print_tz text NOT NULL DEFAULT '15',
  print_zc_yesno text NOT NULL DEFAULT '0',
  print_hb text NOT NULL DEFAULT '否',
  C_bthh text NOT NULL DEFAULT '0',
  xsd_xh text NOT NULL DEFAULT '0',
  xsd_pjbm text NOT NULL DEFAULT '0',
  xsd_pjmc text NOT NULL DEFAULT '0',
  xsd_cx text NOT NULL DEFAULT '0',
  xsd_cd text NOT NULL DEFAULT '0',
  xsd_dw text NOT NULL DEFAULT '0',
  xsd_sl text NOT NULL DEFAULT '0',
  xsd_dj text NOT NULL DEFAULT '0',
  xsd_je text NOT NULL DEFAULT '0',
  xsd_hw text NOT NULL DEFAULT '0',
  C_xh text NOT NULL DEFAULT '0',
  C_pjbm text NOT NULL DEFAULT '0',
  C_pjmc text NOT NULL DEFAULT '0',
  C_cx text NOT NULL DEFAULT '0',
  C_cd text NOT NULL DEFAULT '0',
  C_dw text NOT NULL DEFAULT '0',
  C_sl text NOT NULL DEFAULT '0',
  C_dj text NOT NULL DEFAULT '0',
  C_je text NOT NULL DEFAULT '0',
  C_hw text NOT NULL DEFAULT '0',
  cqjzrq text NOT NULL DEFAULT '',
  kcjcrq text NOT NULL DEFAULT '',
  kcjcrq_bs text NOT NULL DEFAULT '0',
  kc_sx text NOT NULL DEFAULT 'KC'
);

CREATE TABLE IF NOT EXISTS RepairParameterPrint (
  {{identity id}},
  jcd_scfj text NOT NULL DEFAULT '0',
  jcd_wxxm text NOT NULL DEFAULT '1',
  jcd_wxll text NOT NULL DEFAULT '1',
  pgd_scfj text NOT NULL DEFAULT '0',
  pgd_wxxm text NOT NULL DEFAULT '1',
  jsd_table text NOT NULL DEFAULT '0',
  jsd_bzxx text NOT NULL DEFAULT '0',
  jsd_bzxx_hjj text NOT NULL DEFAULT '0',
  wx_rqsel text NOT NULL DEFAULT '0',
  wx_cwjs text NOT NULL DEFAULT '1',
  wxd_cphm text NOT NULL DEFAULT '1',
  wxd_hykh text NOT NULL DEFAULT '0',
  wxd_shck text NOT NULL DEFAULT '0',
  wx_glfbl_dy text NOT NULL DEFAULT '0',
  wx_txts_byhf text NOT NULL DEFAULT '7',
  wx_txts_bxdq text NOT NULL DEFAULT '7',
  wx_txts_clns text NOT NULL DEFAULT '7',
  wx_txts_jszns text NOT NULL DEFAULT '7',
  wxxm_jd text NOT NULL DEFAULT '0',
  wxll_jd text NOT NULL DEFAULT '0',
  iccard_port text NOT NULL DEFAULT '1',
  pos_top text NOT NULL DEFAULT '0',
  pos_left text NOT NULL DEFAULT '0',
  dz_sswr text NOT NULL DEFAULT '2',
  mr_txts_yxrq text NOT NULL DEFAULT '7',
  mr_txts_dqby text NOT NULL DEFAULT '7',
  mr_txts_fwxmhf text NOT NULL DEFAULT '7',
  dx_hycz text NOT NULL DEFAULT '0',
  dx_hyxf text NOT NULL DEFAULT '0',
  dx_dqby text NOT NULL DEFAULT '0',
  dx_kyxq text NOT NULL DEFAULT '0',
  dx_wxbyhf text NOT NULL DEFAULT '0',
  dx_clbxdq text NOT NULL DEFAULT '0',
  dx_clns text NOT NULL DEFAULT '0',
  dx_jszns text NOT NULL DEFAULT '0',
  dx_fwxmhf text NOT NULL DEFAULT '0',
  jf_je text NOT NULL DEFAULT '1',
  jf_jf text NOT NULL DEFAULT '1',
  car_name text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS CompanyInfo (
  {{identity id}},
  gsmc text NOT NULL DEFAULT '',
  gsdz text NOT NULL DEFAULT '',
  gsdh text NOT NULL DEFAULT '',
  gscz text NOT NULL DEFAULT '',
  khyh text NOT NULL DEFAULT '',
  gszh text NOT NULL DEFAULT '',
  gszh2 text NOT NULL DEFAULT '',
  dzyx text NOT NULL DEFAULT '',
  zjxx text NOT NULL DEFAULT '',
  zycp text NOT NULL DEFAULT '',
  bz1 text NOT NULL DEFAULT '',
  bz2 text NOT NULL DEFAULT '',
  bz3 text NOT NULL DEFAULT '',
  bz4 text NOT NULL DEFAULT '',
  bz5 text NOT NULL DEFAULT '',
  bz6 text NOT NULL DEFAULT '',
  yzbm text NOT NULL DEFAULT '',
  gswz text NOT NULL DEFAULT '',
  gssh text NOT NULL DEFAULT '',
  lxr text NOT NULL DEFAULT '',
  sj text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS Image (
  {{identity id}},
  ixh integer NOT NULL DEFAULT 1,
  image {{blob}},
  name text NOT NULL DEFAULT '',
  iwidth integer NOT NULL DEFAULT 0,
  iheight integer NOT NULL DEFAULT 0,
  itop integer NOT NULL DEFAULT 1,
  ileft integer NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS DataDictionary (
  {{identity id}},
  lb text NOT NULL DEFAULT '',
  mc text NOT NULL DEFAULT '',
  mc_jm text NOT NULL DEFAULT '',
  bh text NOT NULL DEFAULT '',
  sl text NOT NULL DEFAULT '',
  sl2 text NOT NULL DEFAULT '',
  mc2 text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT '',
  drph text NOT NULL DEFAULT '',
  C_1 text NOT NULL DEFAULT '0',
  C_2 text NOT NULL DEFAULT '0',
  Del text NOT NULL DEFAULT '0',
  host_dept text NOT NULL DEFAULT '',
  host_id text NOT NULL DEFAULT '',
  oper_no text NOT NULL DEFAULT '',
  oper_name text NOT NULL DEFAULT '',
  oper_dept text NOT NULL DEFAULT '',
  oper_date text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_datadictionary_lb ON DataDictionary (lb);

CREATE TABLE IF NOT EXISTS DataDictionaryRepair (
  {{identity id}},
  lb text NOT NULL DEFAULT '',
  mc text NOT NULL DEFAULT '',
  sl text NOT NULL DEFAULT '',
  bz text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_datadictionaryrepair_lb ON DataDictionaryRepair (lb);

-- The workshop's staff (the repair base data form keeps them).
CREATE TABLE IF NOT EXISTS RepairMember (
  {{identity id}},
  rybm text NOT NULL DEFAULT '',
  ryxm text NOT NULL DEFAULT '',
  ryxm_jm text NOT NULL DEFAULT '',
  lb text NOT NULL DEFAULT '',
  bm text NOT NULL DEFAULT '',
  cj text NOT NULL DEFAULT '',
  rybz text NOT NULL DEFAULT '',
  tcbl {{decimal}} NOT NULL DEFAULT 0,
  bz text NOT NULL DEFAULT '',
  car_name text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS ChinaWbM (
  {{identity id}},
  CH_HZ text NOT NULL DEFAULT '',
  CH_WBJM text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS ix_chinawbm_ch_hz ON ChinaWbM (CH_HZ);

CREATE TABLE IF NOT EXISTS Ver (
  {{identity id}},
  ver text NOT NULL DEFAULT '',
  oper_time text NOT NULL DEFAULT ''
);
