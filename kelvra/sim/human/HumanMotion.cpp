#include "sim/human/HumanMotion.h"

#include "data/ActorFile.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvMemoryLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameStateMgr.h"
#include "scene/animation/HvMotion.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotionShared.h"
#include "sim/human/MotionNames.h"
#include "sim/human/SimHuman.h"

namespace {

HvMotionTable* g_sharedMotions = nullptr;
IHumanProgressView* g_progressView = nullptr;

// The display's motion-manager factory values: axis mode 2, source scale 0.01.
constexpr int32_t kAxisMode = 2;
constexpr float kSourceScale = 0.01f;

const int32_t kHeadDeathMotions[18] = {522, 523, 524, 532, 533, 534, 535, 536, 537,
                                       538, 539, 540, 541, 542, 543, 554, 555, 557};

void CouldNotLoad(const HvString& path)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "HumanMotion: Could not load character: " << path.CStr() << '\n';
        log->Flush();
    }
}

void MemoryLine(const char* label, const HvString& name)
{
    if (!HvMemoryLog::IsOn()) return;
    std::ostream& out = HvMemoryLog::Get();
    out << label << name.CStr() << " = " << HvMemoryLog::UsedVirtualMemory() << std::endl;
}

} // namespace

HvString HumanMotion::MotionFolder()
{
    if (HvGameStateMgr* state = HvGameStateMgr::Existing())
        if (HvGameDirectories* d = state->GetDirectories()) return d->motionFolder;
    // Before the game state exists (tools, tests): the folders of the working folder.
    HvGameDirectories own;
    own.InitFromWorkingFolder();
    return own.motionFolder;
}

// Rows by segment, key step and flag word; every index 1..617 that is not a
// check marker stands at most once.
const HumanMotionRow HumanMotion::kRows[] = {
    {1, 1, 1, 0x201, 4},  // 001_tum_base
    {12, 13, 1, 0x201, 4},  // 017_tum_to_tu_ls .. 020_tum_to_tu_rs
    {39, 40, 1, 0x201, 4},  // 1025_eue_base_hi .. 1023_eue_base_lw
    {42, 42, 1, 0x201, 4},  // 873_eue_pst_aim_c
    {45, 45, 1, 0x201, 4},  // 1035_npc_bs_frm
    {82, 83, 1, 0x201, 4},  // 095_tsm_wb3 .. 089_tsm_base
    {88, 88, 1, 0x201, 4},  // 262_tuw_wbk_1
    {136, 136, 1, 0x201, 4},  // 2042_tus_lk_180_l
    {144, 144, 1, 0x201, 4},  // 2041_tus_lk_180_r
    {149, 149, 1, 0x201, 4},  // 2197_eus_lk_180_r
    {153, 154, 1, 0x201, 4},  // 2195_eus_rdy_b .. 927_npc_cwr
    {191, 195, 1, 0x201, 4},  // 883_tua_dr_op .. 112_tua_dr_op
    {197, 199, 1, 0x201, 4},  // 111_tua_dr_cl .. 2421_tua_unlock_dr_pst
    {201, 201, 1, 0x201, 4},  // 2423_eua_unlock_dr
    {228, 228, 1, 0x201, 4},  // 1000_upright_fire
    {383, 387, 1, 0x201, 4},  // 122_tum_idle2 .. 003_tum_idle8
    {395, 396, 1, 0x201, 4},  // 089_tsm_idle1 .. 089_tsm_idle2
    {399, 406, 1, 0x201, 4},  // 2139_eum_idle_pst_d .. 2020_tum_idle_pst_b
    {409, 415, 1, 0x201, 4},  // 2418_tsm_idle1_pistol .. 2027_tum_idle_grn_d
    {419, 450, 1, 0x201, 4},  // 2168_eua_brd_a1 .. 2242_esq_idle_f
    {454, 455, 1, 0x201, 4},  // 2181_eua_bored_n .. 2187_eua_bored_t
    {458, 458, 1, 0x201, 4},  // 2180_eua_bored_m
    {462, 467, 1, 0x201, 4},  // 003_tum_hndsg1 .. 003_tum_hndsg7
    {397, 397, 1, 0x201, 5},  // 1034_tsm_id_bs
    {141, 142, 1, 0x202, 4},  // 2091_tcs_lk_180_r .. 2093_tcs_lk_180_l
    {155, 157, 1, 0x202, 4},  // 300_tcm_base .. 1037_tce_nada
    {161, 161, 1, 0x202, 4},  // 322_tcm_wbk_1
    {196, 196, 1, 0x202, 4},  // 390_tca_dr_1
    {200, 200, 1, 0x202, 4},  // 2422_tca_unlock_dr
    {229, 229, 1, 0x202, 4},  // 1001_crouch_fire
    {264, 264, 1, 0x202, 4},  // 427_tce_snp_fire
    {389, 394, 1, 0x202, 4},  // 305_tcm_idle4 .. 305_tcm_idle3
    {407, 408, 1, 0x202, 4},  // 2069_tcm_idle_pst_a .. 2070_tcm_idle_pst_b
    {416, 418, 1, 0x202, 4},  // 2075_tcm_idle_grn_b .. 2078_tcm_idle_grn_e
    {468, 472, 1, 0x202, 4},  // 003_tcm_hndsg1 .. 003_tcm_hndsg7
    {44, 44, 1, 0x1, 4},  // 922_npc_wlkb2
    {49, 49, 1, 0x1, 4},  // 1004_tue_nada_base
    {55, 55, 1, 0x1, 4},  // 923_npc_wlk3
    {474, 474, 1, 0x1, 4},  // 2163_eua_intg_b
    {398, 398, 1, 0x2, 4},  // 2413_tca_sur_idle
    {518, 519, 1, 0x9, 4},  // 1051_tua_fall .. 1052_tua_fall_land
    {8, 11, 1, 0x200201, 1},  // 011_tum_ssl_2 .. 012_tum_ssr_1
    {30, 33, 1, 0x200201, 1},  // 811_eum_ssl_2 .. 814_eum_ssr_2
    {3, 7, 1, 0x200201, 4},  // 086_tum_w1 .. 085_tum_wb2
    {34, 38, 1, 0x200201, 4},  // 829_eum_wb2 .. 832_eum_w3
    {43, 43, 1, 0x200201, 4},  // 921_npc_wlk2
    {79, 81, 1, 0x200201, 4},  // 090_tsm_wf2 .. 092_tsm_wb2
    {86, 87, 1, 0x200201, 4},  // 270_tuw_wk_1 .. 271_tuw_wk_2
    {89, 93, 1, 0x200201, 4},  // 269_tuw_wbk_2 .. 263_tuw_sl_2
    {98, 104, 1, 0x200201, 4},  // 850_euw_sr_2 .. 851_euw_wbk_1
    {265, 265, 1, 0x200201, 4},  // 1103_tue_fire_rfl_ssl1
    {273, 274, 1, 0x200201, 4},  // 1101_tue_fire_rfl_wb2 .. 1102_tue_recoil_rfl_wb2
    {276, 282, 1, 0x200201, 4},  // 1104_tue_recoil_rfl_ssl1 .. 1110_tue_recoil_rfl_ssr2
    {297, 318, 1, 0x200201, 4},  // 1135_tue_fire_pst_ssl1 .. 1146_tuw_recoil_rfl_sl1
    {323, 334, 1, 0x200201, 4},  // 1151_tuw_fire_pst_wbk2 .. 1162_tuw_recoil_pst_sr1
    {490, 490, 1, 0x200201, 4},  // 853_euw_wbk_2
    {158, 158, 1, 0x200202, 4},  // 321_tcm_wk1
    {162, 173, 1, 0x200202, 4},  // 309_tcm_ssl_1 .. 2063_tcm_wbk2_nw
    {266, 272, 1, 0x200202, 4},  // 1094_tce_recoil_rfl_wk2 .. 1100_tce_recoil_rfl_ssr2
    {275, 275, 1, 0x200202, 4},  // 1093_tce_fire_rfl_wk2
    {283, 296, 1, 0x200202, 4},  // 1120_tce_recoil_pst_ssr1 .. 1124_tce_recoil_pst_ssr2
    {319, 322, 1, 0x200202, 4},  // 1147_tcw_fire_rfl_wk1 .. 1150_tcw_recoil_rfl_wbk1
    {46, 48, 1, 0x200001, 4},  // 2017_tum_wbk2_nw .. 2018_tum_wlk3_nw
    {52, 53, 1, 0x200001, 4},  // 2003_tum_wlk4_b .. 2002_tum_wlk4_a
    {56, 57, 1, 0x200001, 4},  // 924_npc_wlkb3 .. 929_npc_cwr_wlk3
    {159, 160, 1, 0x200002, 4},  // 325_tcm_wk2 .. 2065_tcm_wlk3
    {615, 616, 1, 0x200401, 4},  // 2414_tua_flashbang .. 2415_eua_flashbang
    {74, 74, 1, 0x200401, 5},  // 2408_tsm_wf2_pistol
    {617, 617, 1, 0x200402, 4},  // 2416_tca_flashbang
    {137, 140, 1, 0x100201, 4},  // 2045_tus_trn_180_r .. 2048_tus_trn_90_r
    {147, 147, 1, 0x100201, 4},  // 2200_eus_tn_180_r
    {150, 152, 1, 0x100201, 4},  // 2202_eus_tn_180_l .. 2206_eus_tn_90_r
    {135, 135, 1, 0x100202, 4},  // 2097_tcs_trn_180_l
    {143, 143, 1, 0x100202, 4},  // 2095_tcs_trn_180_r
    {145, 146, 1, 0x100202, 4},  // 2099_tcs_trn_90_l .. 2100_tcs_trn_90_r
    {202, 202, 1, 0x10008, 4},  // 993_tts_c_u
    {205, 205, 1, 0x10008, 4},  // 995_tts_u_c
    {212, 212, 1, 0x10008, 4},  // 100_tsm_s_u
    {203, 204, 1, 0x10010, 4},  // 994_tts_u_p .. 996_tts_p_u
    {206, 211, 1, 0x10010, 4},  // 999_tts_c_p .. 987_tts_c_p_pst
    {213, 213, 1, 0x20001, 4},  // 2215_eua_sur_g
    {216, 221, 1, 0x20001, 4},  // 2210_eua_sur_b .. 2222_eca_sur_d
    {51, 51, 1, 0x8000, 4},  // 1039_tsa_base
    {473, 473, 1, 0x8000, 4},  // 2249_npcs_intg_e
    {451, 453, 1, 0x8200, 4},  // 1043_tsa_idle_a .. 2263_esa_idle_c
    {456, 457, 1, 0x8200, 4},  // 2254_tsa_idle_b .. 2262_esa_idle_b
    {459, 461, 1, 0x8200, 4},  // 2265_esa_idle_e .. 2271_esa_bored_f
    {54, 54, 1, 0x8400, 4},  // 2280_esa_drv_a
    {76, 78, 1, 0x400, 1},  // 1057_tua_pullup_rfl .. 1063__eua_pullup_rfl
    {129, 132, 1, 0x400, 4},  // 1060_tcm_pkr_bi .. 1061_tcm_pkl_pst
    {26, 26, 1, 0x401, 1},  // 130_tue_atm_aim_c
    {252, 253, 1, 0x401, 1},  // 1069_tue_fire_pstl_recoil .. 1070_tue_fire_rfl_recoil
    {259, 260, 1, 0x401, 1},  // 1079_eue_fire_pst_recoil .. 1080_eue_fire_rfl_recoil
    {14, 19, 1, 0x401, 4},  // 1007_tue_grenade_base .. 1009_tue_snp_base
    {41, 41, 1, 0x401, 4},  // 1031_eue_base_grn
    {231, 233, 1, 0x401, 4},  // 1003_upright_fire_pistol .. 157_tue_pst_fire_c
    {237, 237, 1, 0x401, 4},  // 181_tue_snp_fire_c
    {239, 239, 1, 0x401, 4},  // 186_tue_snp_rdy_c
    {369, 371, 1, 0x401, 4},  // 135_tue_binoc_bgn .. 176_tue_sensor_use
    {75, 75, 1, 0x401, 5},  // 2417_tsm_id_bs_pistol
    {27, 27, 1, 0x402, 1},  // 1163_tcm_at4_base
    {254, 254, 1, 0x402, 1},  // 1072_tce_fire_rfl_recoil
    {257, 257, 1, 0x402, 1},  // 1074_tce_fire_pst_recoil
    {256, 256, 1, 0x402, 4},  // 1073_tce_fire_pst
    {373, 373, 1, 0x402, 4},  // 439_tce_sensor_use
    {94, 97, 1, 0x404, 4},  // 514_tpw_r .. 516_tpw_b
    {388, 388, 1, 0x404, 4},  // 503_tpm_idle2
    {335, 335, 1, 0xC00, 4},  // 169_tue_rfl_hls
    {337, 337, 1, 0xC00, 4},  // 160_tue_pst_hls_thi
    {340, 340, 1, 0xC00, 4},  // 149_tue_gre_hls
    {342, 342, 1, 0xC00, 4},  // 134_tue_atm_hls
    {344, 344, 1, 0xC00, 4},  // 138_tue_binoc_hls
    {346, 346, 1, 0xC00, 4},  // 1012_tue_pda_hls
    {350, 350, 1, 0xC00, 4},  // 175_tue_sensor_hls
    {363, 363, 1, 0xC00, 4},  // 1032_eue_gre_hls
    {365, 365, 1, 0xC00, 4},  // 1030_eue_hls_pst
    {368, 368, 1, 0xC00, 4},  // 1029_eue_hls_rfl
    {336, 336, 1, 0x4400, 4},  // 167_tue_rfl_draw
    {338, 339, 1, 0x4400, 4},  // 156_tue_pst_drw_thi .. 148_tue_gre_drw
    {341, 341, 1, 0x4400, 4},  // 132_tue_atm_drw
    {343, 343, 1, 0x4400, 4},  // 136_tue_binoc_drw
    {345, 345, 1, 0x4400, 4},  // 1010_tue_pda_draw
    {347, 347, 1, 0x4400, 4},  // 174_tue_sensor_drw
    {364, 364, 1, 0x4400, 4},  // 876_eue_gre_drw
    {366, 367, 1, 0x4400, 4},  // 868_eue_pst_drw .. 1033_eue_rfl_draw
    {378, 379, 1, 0x1401, 4},  // 150_tue_gre_thr_ovr .. 151_tue_gre_thr_und
    {381, 382, 1, 0x1401, 4},  // 877_eue_gre_thr_ovr .. 878_eue_gre_thr_und
    {174, 175, 1, 0x1402, 4},  // 436_tce_gre_thro .. 437_tce_gre_thru
    {234, 235, 1, 0x2401, 4},  // 161_tue_pst_mag .. 166_tue_rfl_mag
    {243, 243, 1, 0x2401, 4},  // 183_tue_snp_mag3
    {247, 247, 1, 0x2401, 4},  // 875_eue_pst_mag
    {249, 249, 1, 0x2401, 4},  // 862_eue_rfl_mag1
    {261, 263, 1, 0x2402, 4},  // 405_tce_rfl_mag .. 407_tce_grl_mag
    {250, 250, 1, 0x2201, 4},  // 2036_tue_grl_fire_c
    {258, 258, 1, 0x2201, 4},  // 1027_eue_rfl_mag1_x
    {251, 251, 1, 0x2204, 4},  // 2133_tpe_grl_fire_c
    {223, 223, 2, 0x80009, 4},  // 2108_tua_clmc_B
    {225, 227, 2, 0x80009, 4},  // 2110_tua_clmw_b .. 2303_tua_clc_nw_b
    {475, 489, 3, 0xE1, 4},  // 201_tuh_head_f .. 200_tuh_head_b
    {491, 498, 3, 0xE1, 4},  // 2156_euh_rarm .. 2160_euh_to_l
    {499, 499, 3, 0xE2, 4},  // 348_tch_lleg_f
    {508, 517, 3, 0xE2, 4},  // 345_tch_larm_f .. 356_tch_torso_r
    {214, 215, 4, 0x10008, 4},  // 2259_tst_st_up .. 1092_est_st_up_b
    {521, 524, 4, 0x161, 4},  // 752_tud_torso_l4 .. 723_tud_head_r4
    {528, 528, 4, 0x161, 4},  // 727_tud_larm_3
    {530, 546, 4, 0x161, 4},  // 760_tud_exp_f .. 736_tud_rleg_b
    {548, 571, 4, 0x161, 4},  // 740_tud_torso_b2 .. 2038_tud_run_f
    {573, 574, 4, 0x8160, 4},  // 1041_tsd_y .. 1040_tsd_x
    {576, 577, 4, 0x8160, 4},  // 2282_esd_drv_f .. 2283_esd_drv_b
    {578, 595, 4, 0x162, 4},  // 614_tcd_head_r5 .. 647_tcd_torso_r1
    {105, 106, 4, 0x40021, 4},  // 2030_tum_pk_l .. 2031_tum_pk_r
    {108, 108, 4, 0x40021, 4},  // 2033_tua_pk_l_grn_b
    {110, 110, 4, 0x40021, 4},  // 2035_tua_pk_r_grn_b
    {117, 120, 4, 0x40021, 4},  // 1055_tum_pkl_pst .. 1056_tum_pkr_pst
    {107, 107, 4, 0x41021, 4},  // 2032_tua_pk_l_grn
    {109, 109, 4, 0x41021, 4},  // 2034_tua_pk_r_grn
    {113, 116, 4, 0x40022, 4},  // 2084_tca_pk_l_grn_b .. 2087_tcm_pk_r
    {111, 112, 4, 0x41022, 4},  // 2082_tca_pk_l_grn .. 2083_tca_pk_r_grn
    {58, 61, 4, 0x401, 1},  // 1075_tum_pivot_l .. 1078_eum_pivot_r
    {63, 66, 4, 0x401, 1},  // 1082_tum_pivot_pst_r .. 1084_eum_pivot_pst_r
    {69, 72, 4, 0x401, 1},  // 1087_tum_pivot_snlw_l .. 1086_tsm_pivot_r
    {67, 68, 4, 0x402, 1},  // 1089_tcm_pivot_l .. 1090_tcm_pivot_r
    {2, 2, 4, 0x201, 4},  // 002_tum_cyc_a
    {85, 85, 4, 0x408, 4},  // 117_tua_fg_rng
    {603, 603, 4, 0x1, 4},  // 2400_tua_obj_disarm
    {605, 605, 4, 0x1, 4},  // 2402_tua_obj_cutwire
    {607, 607, 4, 0x1, 4},  // 2404_tua_obj_computer
    {609, 609, 4, 0x1, 4},  // 2406_tua_obj_carbomb
    {611, 611, 4, 0x1, 4},  // 2409_tua_plant_device
    {613, 613, 4, 0x1, 4},  // 2411_tua_obj_papers
    {604, 604, 4, 0x2, 4},  // 2401_tca_obj_disarm
    {606, 606, 4, 0x2, 4},  // 2403_tca_obj_cutwire
    {608, 608, 4, 0x2, 4},  // 2405_tca_obj_computer
    {610, 610, 4, 0x2, 4},  // 2407_tca_obj_carbomb
    {612, 612, 4, 0x2, 4},  // 2410_tca_plant_device
    {614, 614, 4, 0x2, 4},  // 2412_tca_obj_papers
    // Prone motions that the later selections play but the original set left
    // out, in the rows their upright and crouched counterparts fix: the prone
    // base and crawl cycles (with a grenade too), the empty-handed prone base,
    // the prone in-place recoil (key step 1 like the other recoils) and the
    // prone deaths.
    {177, 177, 1, 0x204, 4},     // 500_tpm_base
    {178, 185, 1, 0x200204, 4},  // 505_tpm_mf .. 2118_tpm_mr_grn
    {73, 73, 1, 0x4, 4},         // 1013_tpe_nada_base
    {255, 255, 1, 0x404, 1},     // 1071_tpe_fire_rfl_recoil
    {596, 602, 4, 0x164, 4},     // 586_tpd_head_f .. 592_tpd_rleg_f
};
const int32_t HumanMotion::kRowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));

void HumanMotion::SetSharedMotionTable(HvMotionTable* table) { g_sharedMotions = table; }

HumanMotionConstants HumanMotion::constants;
void HumanMotion::SetProgressView(IHumanProgressView* view) { g_progressView = view; }
IHumanProgressView* HumanMotion::GetProgressView() { return g_progressView; }
void HumanMotion::UseMotionManager(IOrlMotionMgr* mgr) { driver = mgr ? mgr : motionMgr; }
HvMotionTable* HumanMotion::GetSharedMotionTable() { return g_sharedMotions; }

int32_t HumanMotion::PickRandomHeadDeathMotion()
{
    int32_t k = g_HvRandom.RangeInt(0, 17);
    if (k < 0 || k > 17) k = 0;
    return kHeadDeathMotions[k];
}

HumanMotion::HumanMotion(SimHuman* human) : owner(human)
{
    motionMgr = new OrlMotionMgr(kAxisMode, HvVector3(kSourceScale, kSourceScale, kSourceScale));
    motionMgr->SetMotionTable(g_sharedMotions);
    driver = motionMgr;
    boneMap = new BoneNameMap();
    breathPhase = g_HvRandom.RangeFloat(0.0f, 5.0f);
}

HumanMotion::~HumanMotion()
{
    delete motionMgr;
    if (boneMap) boneMap->Clear();
    delete boneMap;
}

void HumanMotion::Load(const ActorFile* actor)
{
    if (!actor) return;
    const int32_t n = actor->models.Count();
    motionMgr->SetCharacterCount(n);
    for (int32_t i = 0; i < n; ++i) {
        const HvString& modelName = actor->models[i];
        HvFileName path;
        if (modelName.Length() > 0) path.SetFileNameAndResolve(modelName);
        if (path.Length() > 0 && path.IsFound()) {
            MemoryLine("HumanMotion::Load: Memory before ", modelName);
            // The motion manager loads a character by its folder and base name
            // (the skeleton and mesh caches beside the model file).
            if (!motionMgr->LoadCharacter(path.GetDrive() + path.GetDirectory(), path.GetBaseName(), i, 1))
                CouldNotLoad(path);
            MemoryLine("HumanMotion::Load: Memory after  ", modelName);
        } else {
            CouldNotLoad(path);
        }
    }
    boneMap->Build(motionMgr);
    motionMgr->SetCurrentCharacter(n - 1);
    if (owner) {
        owner->attachmentNames[0] = actor->headAttachment;
        owner->attachmentNames[1] = actor->leftThighAttachment;
        owner->attachmentNames[2] = actor->rightThighAttachment;
        owner->attachmentNames[3] = actor->spineLowAttachment;
        owner->attachmentNames[4] = actor->spineMidAttachment;
        owner->attachmentNames[5] = actor->neckAttachment;
    }
    motionMgr->SetScale(HvVector3(actor->scaleX, actor->scaleY, actor->scaleZ));
    MemoryLine("HumanMotion::LoadMotions: Memory before ", HvString());
    LoadMotions();
    MemoryLine("HumanMotion::LoadMotions: Memory after  ", HvString());
}

void HumanMotion::LoadMotions()
{
    motionMgr->SetMotionFolder(MotionFolder());
    struct Segment {
        uint8_t travel[3];
        bool setRebase;
        float rootHeight;
    };
    // Travel removal (forward, leftward, vertical), rebasing on all three and
    // the root offset; segment 4 keeps the root's travel and leaves the rest.
    static const Segment kSegments[4] = {
        {{1, 1, 0}, true, 0.0f}, {{1, 1, 1}, true, 0.9f}, {{1, 1, 0}, true, 0.0f}, {{0, 0, 0}, false, 0.0f}};
    static const uint8_t kRebase[3] = {1, 1, 1};
    const HvString noAlias;
    for (uint8_t s = 1; s <= 4; ++s) {
        const Segment& seg = kSegments[s - 1];
        motionMgr->SetRemoveDrift(seg.travel);
        if (seg.setRebase) {
            motionMgr->SetKeepStart(kRebase);
            motionMgr->SetStartOffset(HvVector3(0.0f, 0.0f, seg.rootHeight));
        }
        for (int32_t r = 0; r < kRowCount; ++r) {
            const HumanMotionRow& row = kRows[r];
            if (row.segment != s) continue;
            for (int32_t i = row.first; i <= row.last; ++i)
                motionMgr->LoadMotion(HvString(kMotionNames[i]), 0, 1, noAlias, 0, row.keyStep, 0, row.flags, 0);
        }
    }
}

HvMotion* HumanMotion::FindMotion(int32_t index) const
{
    if (!IsValidMotionIndex(index) || !g_sharedMotions) return nullptr;
    // The names' strings are built once: asked every frame for every soldier.
    return g_sharedMotions->Get(humanmotion::MotionString(index));
}

uint32_t HumanMotion::GetMotionFlags(int32_t index) const
{
    HvMotion* m = FindMotion(index);
    return m ? motionMgr->GetMotionFlags(m) : 0;
}

bool HumanMotion::SetPosture(int32_t value)
{
    if (!IsValidPosture(value)) return false;
    posture = value;
    if (owner) owner->currentState.modeA = uint32_t(value); // the requested posture
    return true;
}
