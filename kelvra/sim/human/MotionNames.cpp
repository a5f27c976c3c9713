/*
 * Maps motion numbers to motion names and back through one fixed table, where a motion's number is
 * nothing more than its position in the array. MotionName goes from number to name with a bounds
 * check and a direct read, and FindMotionIndex goes from name to number by comparing text from the
 * front. The two fail in matching ways: an unknown name gives -1, and -1 given to MotionName gives
 * null, which FindMotionIndex turns into -1 again. Both only read the table, which is constant
 * data, so there is no setup call and no required order of calls.
 */
#include "sim/human/MotionNames.h"

#include <cstring>

// The order of the entries is the data here. Inserting, removing or moving a name shifts the
// number of each entry after it, so a number held elsewhere would then select another motion. The
// comment ending each row gives the index of that row's first name: in the row marked 80,
// "094_tsm_wf3" is 80 and "MotionNameCheck_1" is 84. The digits that begin a name are not its
// index ("100_tsm_s_u" is at 212) and are not unique either, since several names begin with 003 or
// 305. The MotionNameCheck entries take up indices like the rest, at 0, 84, 176, 190 and 618.
const char* const kMotionNames[kMotionNameCount] = {
    "MotionNameCheck_0", "001_tum_base", "002_tum_cyc_a", "086_tum_w1", "087_tum_w2",  // 0
    "088_tum_w3", "083_tum_wb1", "085_tum_wb2", "011_tum_ssl_2", "014_tum_ssr_2",  // 5
    "009_tum_ssl_1", "012_tum_ssr_1", "017_tum_to_tu_ls", "020_tum_to_tu_rs", "1007_tue_grenade_base",  // 10
    "1005_tue_binoc_base", "1006_tue_binoc_use_base", "1008_tue_sensor_base", "1011_tue_pda_base", "1009_tue_snp_base",  // 15
    "555_tpe_pst_rdy_c", "1016_tpe_gre_base", "569_tpe_sen_use", "1017_tpe_senor_base", "1019_tpe_pda_base",  // 20
    "1021_tpe_binoc_base", "130_tue_atm_aim_c", "1163_tcm_at4_base", "545_tpe_snp_rdy_c", "801_eum_base",  // 25
    "811_eum_ssl_2", "809_eum_ssl_1", "812_eum_ssr_1", "814_eum_ssr_2", "829_eum_wb2",  // 30
    "827_eum_wb1", "830_eum_w1", "831_eum_w2", "832_eum_w3", "1025_eue_base_hi",  // 35
    "1023_eue_base_lw", "1031_eue_base_grn", "873_eue_pst_aim_c", "921_npc_wlk2", "922_npc_wlkb2",  // 40
    "1035_npc_bs_frm", "2017_tum_wbk2_nw", "2016_tum_wlk2_nw", "2018_tum_wlk3_nw", "1004_tue_nada_base",  // 45
    "1038_esa_base", "1039_tsa_base", "2003_tum_wlk4_b", "2002_tum_wlk4_a", "2280_esa_drv_a",  // 50
    "923_npc_wlk3", "924_npc_wlkb3", "929_npc_cwr_wlk3", "1075_tum_pivot_l", "1076_tum_pivot_r",  // 55
    "1077_eum_pivot_l", "1078_eum_pivot_r", "2512_tks_dmo", "1082_tum_pivot_pst_r", "1081_tum_pivot_pst_l",  // 60
    "1083_eum_pivot_pst_l", "1084_eum_pivot_pst_r", "1089_tcm_pivot_l", "1090_tcm_pivot_r", "1087_tum_pivot_snlw_l",  // 65
    "1088_tum_pivot_snlw_r", "1085_tsm_pivot_l", "1086_tsm_pivot_r", "1013_tpe_nada_base", "2408_tsm_wf2_pistol",  // 70
    "2417_tsm_id_bs_pistol", "1057_tua_pullup_rfl", "1058_tua_pullup_snp", "1063__eua_pullup_rfl", "090_tsm_wf2",  // 75
    "094_tsm_wf3", "092_tsm_wb2", "095_tsm_wb3", "089_tsm_base", "MotionNameCheck_1",  // 80
    "117_tua_fg_rng", "270_tuw_wk_1", "271_tuw_wk_2", "262_tuw_wbk_1", "269_tuw_wbk_2",  // 85
    "264_tuw_sr_1", "266_tuw_sr_2", "261_tuw_sl_1", "263_tuw_sl_2", "514_tpw_r",  // 90
    "513_tpw_l", "515_tpw_f", "516_tpw_b", "850_euw_sr_2", "847_euw_sl_2",  // 95
    "848_euw_sr_1", "845_euw_sl_1", "854_euw_wk_1", "855_euw_wk_2", "851_euw_wbk_1",  // 100
    "2030_tum_pk_l", "2031_tum_pk_r", "2032_tua_pk_l_grn", "2033_tua_pk_l_grn_b", "2034_tua_pk_r_grn",  // 105
    "2035_tua_pk_r_grn_b", "2082_tca_pk_l_grn", "2083_tca_pk_r_grn", "2084_tca_pk_l_grn_b", "2085_tca_pk_r_grn_b",  // 110
    "2086_tcm_pk_l", "2087_tcm_pk_r", "1055_tum_pkl_pst", "1054_tum_pkr_bi", "1053_tum_pkl_bi",  // 115
    "1056_tum_pkr_pst", "2125_tpa_pk_l_grn", "2124_tpa_pk_r_grn_b", "2123_tpa_pk_l_grn_b", "2126_tpa_pk_r_grn",  // 120
    "2127_tpa_pk_l_bi", "2128_tpa_pk_r_bi", "2129_tpa_pk_l_pst", "2130_tpa_pk_r_pst", "1060_tcm_pkr_bi",  // 125
    "1059_tcm_pkl_bi", "1062_tcm_pkr_pst", "1061_tcm_pkl_pst", "2132_tpa_pk_r", "2131_tpa_pk_l",  // 130
    "2097_tcs_trn_180_l", "2042_tus_lk_180_l", "2045_tus_trn_180_r", "2046_tus_trn_180_l", "2047_tus_trn_90_l",  // 135
    "2048_tus_trn_90_r", "2091_tcs_lk_180_r", "2093_tcs_lk_180_l", "2095_tcs_trn_180_r", "2041_tus_lk_180_r",  // 140
    "2099_tcs_trn_90_l", "2100_tcs_trn_90_r", "2200_eus_tn_180_r", "2198_eus_lk_180_l", "2197_eus_lk_180_r",  // 145
    "2202_eus_tn_180_l", "2204_eus_tn_90_l", "2206_eus_tn_90_r", "2195_eus_rdy_b", "927_npc_cwr",  // 150
    "300_tcm_base", "301_tcm_cyc_a", "1037_tce_nada", "321_tcm_wk1", "325_tcm_wk2",  // 155
    "2065_tcm_wlk3", "322_tcm_wbk_1", "309_tcm_ssl_1", "310_tcm_ssr_1", "311_tcm_ssl_2",  // 160
    "312_tcm_ssr_2", "326_tcm_wbk_2", "333_tcw_wbk_1", "332_tcw_wk1", "334_tcw_sl_1",  // 165
    "335_tcw_sr_1", "2061_tcm_wlk2_nw", "2062_tcm_wlk3_nw", "2063_tcm_wbk2_nw", "436_tce_gre_thro",  // 170
    "437_tce_gre_thru", "MotionNameCheck_2", "500_tpm_base", "505_tpm_mf", "506_tpm_mb",  // 175
    "507_tpm_ml", "508_tpm_mr", "2115_tpm_mf_grn", "2116_tpm_mb_grn", "2117_tpm_ml_grn",  // 180
    "2118_tpm_mr_grn", "2119_tpw_l_grn", "2120_tpw_r_grn", "2121_tpw_f_grn", "2122_tpw_b_grn",  // 185
    "MotionNameCheck_3", "883_tua_dr_op", "1014_tua_dr_cl_pst", "1015_tua_dr_op_pst", "391_tca_dr_2",  // 190
    "112_tua_dr_op", "390_tca_dr_1", "111_tua_dr_cl", "2420_tua_unlock_dr", "2421_tua_unlock_dr_pst",  // 195
    "2422_tca_unlock_dr", "2423_eua_unlock_dr", "993_tts_c_u", "994_tts_u_p", "996_tts_p_u",  // 200
    "995_tts_u_c", "999_tts_c_p", "997_tts_p_c", "986_tts_p_u_pst", "985_tts_p_c_pst",  // 205
    "988_tts_u_p_pst", "987_tts_c_p_pst", "100_tsm_s_u", "2215_eua_sur_g", "2259_tst_st_up",  // 210
    "1092_est_st_up_b", "2210_eua_sur_b", "2212_eua_sur_d", "2214_eua_sur_f", "2219_eca_sur_a",  // 215
    "2221_eca_sur_c", "2222_eca_sur_d", "2107_tua_clmc", "2108_tua_clmc_B", "2109_tua_clmw",  // 220
    "2110_tua_clmw_b", "2301_tua_clw_nw_b", "2303_tua_clc_nw_b", "1000_upright_fire", "1001_crouch_fire",  // 225
    "1002_prone_fire", "1003_upright_fire_pistol", "162_tue_pst_rdy_c", "157_tue_pst_fire_c", "161_tue_pst_mag",  // 230
    "166_tue_rfl_mag", "180_tue_snp_eng", "181_tue_snp_fire_c", "182_tue_snp_dis", "186_tue_snp_rdy_c",  // 235
    "559_tpe_pst_mag", "557_tpe_pst_aim_c", "535_tpe_rfl_mag", "183_tue_snp_mag3", "552_tpe_snp_mag3",  // 240
    "547_tpe_snp_fire_bolt", "549_tpe_snp_fire_c", "875_eue_pst_mag", "184_tue_snp_fire_bolt", "862_eue_rfl_mag1",  // 245
    "2036_tue_grl_fire_c", "2133_tpe_grl_fire_c", "1069_tue_fire_pstl_recoil", "1070_tue_fire_rfl_recoil", "1072_tce_fire_rfl_recoil",  // 250
    "1071_tpe_fire_rfl_recoil", "1073_tce_fire_pst", "1074_tce_fire_pst_recoil", "1027_eue_rfl_mag1_x", "1079_eue_fire_pst_recoil",  // 255
    "1080_eue_fire_rfl_recoil", "405_tce_rfl_mag", "420_tce_pst_mag", "407_tce_grl_mag", "427_tce_snp_fire",  // 260
    "1103_tue_fire_rfl_ssl1", "1094_tce_recoil_rfl_wk2", "1095_tce_fire_rfl_wbk2", "1096_tce_recoil_rfl_wbk2", "1097_tce_fire_rfl_ssl2",  // 265
    "1098_tce_recoil_rfl_ssl2", "1099_tce_fire_rfl_ssr2", "1100_tce_recoil_rfl_ssr2", "1101_tue_fire_rfl_wb2", "1102_tue_recoil_rfl_wb2",  // 270
    "1093_tce_fire_rfl_wk2", "1104_tue_recoil_rfl_ssl1", "1105_tue_fire_rfl_ssl2", "1106_tue_recoil_rfl_ssl2", "1107_tue_fire_rfl_ssr1",  // 275
    "1108_tue_recoil_rfl_ssr1", "1109_tue_fire_rfl_ssr2", "1110_tue_recoil_rfl_ssr2", "1120_tce_recoil_pst_ssr1", "1112_tce_recoil_pst_wk2",  // 280
    "1113_tce_fire_pst_wkb1", "1114_tce_recoil_pst_wkb1", "1115_tce_fire_pst_wkb2", "1116_tce_recoil_pst_wkb2", "1117_tce_fire_pst_ssl1",  // 285
    "1118_tce_recoil_pst_ssl1", "1119_tce_fire_pst_ssr1", "1111_tce_fire_pst_wk2", "1121_tce_fire_pst_ssl2", "1122_tce_recoil_pst_ssl2",  // 290
    "1123_tce_fire_pst_ssr2", "1124_tce_recoil_pst_ssr2", "1135_tue_fire_pst_ssl1", "1126_tue_recoil_pst_wb1", "1127_tue_fire_pst_wb2",  // 295
    "1128_tue_recoil_pst_wb2", "1129_tue_fire_pst_wk1", "1130_tue_recoil_pst_wk1", "1131_tue_fire_pst_wk2", "1132_tue_recoil_pst_wk2",  // 300
    "1133_tue_fire_pst_wk3", "1134_tue_recoil_pst_wk3", "1125_tue_fire_pst_wb1", "1136_tue_recoil_pst_ssl1", "1137_tue_fire_pst_ssl2",  // 305
    "1138_tue_recoil_pst_ssl2", "1139_tue_fire_pst_ssr1", "1140_tue_recoil_pst_ssr1", "1141_tue_fire_pst_ssr2", "1142_tue_recoil_pst_ssr2",  // 310
    "1155_tuw_fire_pst_sr2", "1144_tuw_recoil_rfl_wbk2", "1145_tuw_fire_rfl_sl1", "1146_tuw_recoil_rfl_sl1", "1147_tcw_fire_rfl_wk1",  // 315
    "1148_tcw_recoil_rfl_wk1", "1149_tcw_fire_rfl_wbk1", "1150_tcw_recoil_rfl_wbk1", "1151_tuw_fire_pst_wbk2", "1152_tuw_recoil_pst_wbk2",  // 320
    "1143_tuw_fire_rfl_wbk2", "1153_tuw_fire_pst_wbk1", "1154_tuw_recoil_pst_wbk1", "1156_tuw_recoil_pst_sr2", "1157_tuw_fire_pst_sl2",  // 325
    "1158_tuw_recoil_pst_sl2", "1159_tuw_fire_pst_sl1", "1160_tuw_recoil_pst_sl1", "1161_tuw_fire_pst_sr1", "1162_tuw_recoil_pst_sr1",  // 330
    "169_tue_rfl_hls", "167_tue_rfl_draw", "160_tue_pst_hls_thi", "156_tue_pst_drw_thi", "148_tue_gre_drw",  // 335
    "149_tue_gre_hls", "132_tue_atm_drw", "134_tue_atm_hls", "136_tue_binoc_drw", "138_tue_binoc_hls",  // 340
    "1010_tue_pda_draw", "1012_tue_pda_hls", "174_tue_sensor_drw", "536_tpe_rfl_hls", "530_tpe_rfl_drw",  // 345
    "175_tue_sensor_hls", "560_tpe_pst_hls", "554_tpe_pst_drw", "565_tpe_gre_drw", "568_tpe_sen_drw",  // 350
    "570_tpe_sen_hls", "567_tpe_gre_hls", "1018_tpe_pda_drw", "1020_tpe_pda_hls", "561_tpe_binoc_drw",  // 355
    "564_tpe_binoc_hls", "553_tpe_snp_hls", "544_tpe_snp_drw", "1032_eue_gre_hls", "876_eue_gre_drw",  // 360
    "1030_eue_hls_pst", "868_eue_pst_drw", "1033_eue_rfl_draw", "1029_eue_hls_rfl", "135_tue_binoc_bgn",  // 365
    "137_tue_binoc_end", "176_tue_sensor_use", "196_tue_pda", "439_tce_sensor_use", "572_tpe_pda",  // 370
    "562_tpe_binoc_bgn", "563_tpe_binoc_end", "1022_tpe_binoc_use_base", "150_tue_gre_thr_ovr", "151_tue_gre_thr_und",  // 375
    "566_tpe_gre_thr", "877_eue_gre_thr_ovr", "878_eue_gre_thr_und", "122_tum_idle2", "123_tum_idle3",  // 380
    "003_tum_idle6", "003_tum_idle7", "003_tum_idle8", "503_tpm_idle2", "305_tcm_idle4",  // 385
    "305_tcm_idle5", "305_tcm_idle6", "305_tcm_idle7", "305_tcm_idle8", "305_tcm_idle3",  // 390
    "089_tsm_idle1", "089_tsm_idle2", "1034_tsm_id_bs", "2413_tca_sur_idle", "2139_eum_idle_pst_d",  // 395
    "2137_eum_idle_pst_b", "2136_eum_idle_pst_a", "2140_eum_idle_pst_e", "2141_eum_idle_pst_f", "2023_tum_idle_pst_e",  // 400
    "2022_tum_idle_pst_d", "2020_tum_idle_pst_b", "2069_tcm_idle_pst_a", "2070_tcm_idle_pst_b", "2418_tsm_idle1_pistol",  // 405
    "2419_tsm_idle2_pistol", "2143_eum_idle_gr_a", "2144_eum_idle_gr_b", "2024_tum_idle_grn_a", "2026_tum_idle_grn_c",  // 410
    "2027_tum_idle_grn_d", "2075_tcm_idle_grn_b", "2076_tcm_idle_grn_c", "2078_tcm_idle_grn_e", "2168_eua_brd_a1",  // 415
    "2168_eua_brd_a2", "2168_eua_brd_a3", "2169_eua_brd_b", "2170_eua_brd_c", "2171_eua_brd_d",  // 420
    "2172_eua_brd_e", "2173_eua_brd_f", "2174_eua_brd_g", "2175_eua_brd_h", "2176_eua_brd_i",  // 425
    "2177_eua_brd_j", "2178_eua_bored_k", "2179_eua_bored_l", "2188_eua_idle_a", "2188_eua_idle_b",  // 430
    "2190_eua_idle_c", "2192_eua_idle_e", "2227_esq_brd_a1", "2227_esq_brd_a2", "2227_esq_brd_a3",  // 435
    "2229_esq_brd_c", "2230_esq_brd_d", "2231_esq_brd_e", "2232_esq_cmp_a", "2234_esq_cmp_c",  // 440
    "2235_esq_cmp_d", "2237_esq_idle_a", "2239_esq_idle_c", "2240_esq_idle_d", "2241_esq_idle_e",  // 445
    "2242_esq_idle_f", "1043_tsa_idle_a", "2261_esa_idle_a", "2263_esa_idle_c", "2181_eua_bored_n",  // 450
    "2187_eua_bored_t", "2254_tsa_idle_b", "2262_esa_idle_b", "2180_eua_bored_m", "2265_esa_idle_e",  // 455
    "2267_esa_bored_b", "2271_esa_bored_f", "003_tum_hndsg1", "003_tum_hndsg2", "003_tum_hndsg3",  // 460
    "003_tum_hndsg4", "003_tum_hndsg5", "003_tum_hndsg7", "003_tcm_hndsg1", "003_tcm_hndsg2",  // 465
    "003_tcm_hndsg3", "003_tcm_hndsg5", "003_tcm_hndsg7", "2249_npcs_intg_e", "2163_eua_intg_b",  // 470
    "201_tuh_head_f", "207_tuh_lleg_f", "203_tuh_head_r", "204_tuh_larm_b", "205_tuh_larm_f",  // 475
    "206_tuh_lleg_b", "202_tuh_head_l", "208_tuh_rarm_b", "209_tuh_rarm_f", "210_tuh_rleg_b",  // 480
    "215_tuh_torso_r", "212_tuh_torso_b", "211_tuh_rleg_f", "213_tuh_torso_f", "200_tuh_head_b",  // 485
    "853_euw_wbk_2", "2156_euh_rarm", "2151_euh_hd_f", "214_tuh_torso_l", "2154_euh_larm",  // 490
    "2155_euh_lleg", "2157_euh_rleg", "2158_euh_to_b", "2160_euh_to_l", "348_tch_lleg_f",  // 495
    "573_tph_head_b", "575_tph_head_l", "576_tph_head_r", "577_tph_larm_f", "578_tph_lleg_f",  // 500
    "579_tph_rarm_f", "580_tph_rleg_f", "582_tph_torso_l", "345_tch_larm_f", "346_tch_larm_b",  // 505
    "343_tch_head_l", "344_tch_head_r", "341_tch_head_f", "347_tch_lleg_b", "351_tch_rleg_f",  // 510
    "353_tch_torso_f", "354_tch_torso_b", "356_tch_torso_r", "1051_tua_fall", "1052_tua_fall_land",  // 515
    "574_tph_head_f", "752_tud_torso_l4", "714_tud_head_f10", "707_tud_head_f3", "723_tud_head_r4",  // 520
    "732_tud_rarm_2", "729_tud_lleg_s", "726_tud_larm_2", "727_tud_larm_3", "738_tud_rleg_s",  // 525
    "760_tud_exp_f", "759_tud_exp_b", "716_tud_head_l2", "713_tud_head_f9", "712_tud_head_f8",  // 530
    "720_tud_head_r1", "721_tud_head_r2", "701_tud_head_b2", "704_tud_head_b5", "708_tud_head_f4",  // 535
    "710_tud_head_f6", "715_tud_head_l1", "717_tud_head_l3", "724_tud_head_r5", "730_tud_lleg_f",  // 540
    "733_tud_rarm_3", "736_tud_rleg_b", "737_tud_rleg_f", "740_tud_torso_b2", "741_tud_torso_b3",  // 545
    "744_tud_torso_f1", "745_tud_torso_f2", "747_tud_torso_f4", "754_tud_torso_r1", "762_tud_face_f1",  // 550
    "764_tud_face_f2", "765_tud_torso_r1", "766_tud_head", "767_tud_guts", "2056_tud_vhc_b",  // 555
    "2053_tud_vhc_f", "2058_tud_vhc_r", "2059_tud_vhc_l", "2009_tud_run_hl_a", "2010_tud_run_hl_b",  // 560
    "2011_tud_run_hl_c", "2012_tud_run_a", "2013_tud_run_b", "2014_tud_run_c", "2015_tud_run_d",  // 565
    "2037_tud_run_e", "2038_tud_run_f", "2273_esd_x", "1041_tsd_y", "1040_tsd_x",  // 570
    "2275_esd_y", "2282_esd_drv_f", "2283_esd_drv_b", "614_tcd_head_r5", "602_tcd_head_f3",  // 575
    "605_tcd_head_l5", "609_tcd_head_l5", "617_tcd_head_b3", "619_tcd_head_b5", "620_tcd_larm_f1",  // 580
    "623_tcd_lleg_f", "624_tcd_lleg_s", "626_tcd_rarm_f1", "627_tcd_rarm_f2", "628_tcd_rarm_f3",  // 585
    "629_tcd_rleg_f2", "630_tcd_rleg_s", "633_tcd_torso_f2", "637_tcd_torso_b1", "642_tcd_torso_l1",  // 590
    "647_tcd_torso_r1", "586_tpd_head_f", "590_tpd_lleg_f", "587_tpd_head_l", "588_tpd_head_r",  // 595
    "585_tpd_head_b", "591_tpd_rarm_f", "592_tpd_rleg_f", "2400_tua_obj_disarm", "2401_tca_obj_disarm",  // 600
    "2402_tua_obj_cutwire", "2403_tca_obj_cutwire", "2404_tua_obj_computer", "2405_tca_obj_computer", "2406_tua_obj_carbomb",  // 605
    "2407_tca_obj_carbomb", "2409_tua_plant_device", "2410_tca_plant_device", "2411_tua_obj_papers", "2412_tca_obj_papers",  // 610
    "2414_tua_flashbang", "2415_eua_flashbang", "2416_tca_flashbang", "MotionNameCheck_End",  // 615
};

// Takes a number of either sign and answers null when it is outside the table, so a caller can
// pass the result of FindMotionIndex straight in and test once at the end. The pointer returned is
// to a string literal, which lives as long as the program: the caller may keep it but must not
// free it or write through it. The MotionNameCheck entries are not filtered out, so MotionName(84)
// returns "MotionNameCheck_1" as if it were a motion, and a caller that walks the whole range has
// to expect them.
const char* MotionName(int32_t index)
{
    // The two tests come before the read and short-circuit, so the array is not touched for a bad
    // index. The lower test is needed because the index is signed: -1 is less than the count and
    // would otherwise read in front of the first entry. The upper test is strict because the last
    // valid index is one below the count. For example, 1 passes both tests and gives
    // "001_tum_base", while -1 stops at the first test and kMotionNameCount itself at the second,
    // both giving null.
    return index >= 0 && index < kMotionNameCount ? kMotionNames[index] : nullptr;
}

// Finds the index by exact comparison of the whole name, including its leading digits and its
// case. "2108_tua_clmc_B" is found, but the same name with a small b is not, and neither is
// "tum_base" without its "001_". The table is in no sorted order, so the search is linear: its
// cost grows with the index, and an unknown name is compared with every entry. A caller that needs
// the same motion often does better to look it up once and keep the number, which stays valid for
// the whole run because the table is constant.
int32_t FindMotionIndex(const char* name)
{
    // A null name must be turned away before the loop, since strcmp needs two real strings and its
    // behaviour on null is undefined. The answer is the same -1 as for an unknown name, so the
    // caller cannot tell the two cases apart. An empty string needs no such guard: it goes through
    // the loop, equals none of the entries and also ends in -1.
    if (!name) return -1;
    // The first match wins, so if a name were ever entered twice the later index could not be
    // reached from its name, though MotionName would still return it. Looking for "086_tum_w1"
    // compares entries 0, 1 and 2 without success and returns 3. Each slot up to kMotionNameCount
    // is handed to strcmp, so each must hold a string. The language fills slots left without an
    // initialiser with null, and a count larger than the list would make this loop pass null to
    // strcmp. A count smaller than the list does not compile, so names and count have to change
    // together.
    for (int32_t i = 0; i < kMotionNameCount; ++i)
        if (std::strcmp(kMotionNames[i], name) == 0) return i;
    // Not found is -1 and not 0, because 0 is a real index, that of "MotionNameCheck_0". Callers
    // should therefore test for a negative result and not treat the number as true or false. The
    // value must not be used to subscript kMotionNames directly, but MotionName accepts it and
    // answers null.
    return -1;
}
