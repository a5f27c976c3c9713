// The ids of Mendrel's resource script (resources/Mendrel.rc).
#pragma once

constexpr unsigned IDD_PATCHER = 102;
constexpr int IDC_PATCH_STATUS = 1000;    // the status line
constexpr int IDC_PATCH_PROGRESS = 1001;  // the progress bar
constexpr int IDC_PATCH_MESSAGE = 1003;   // the message text
constexpr int IDC_PATCH_ANIMATION = 1004; // the animation
constexpr unsigned IDR_PATCH_CLIP = 131;

// The string table.
constexpr unsigned IDS_NOT_TRUSTED = 102;
constexpr unsigned IDS_NO_CONNECTION = 103;
constexpr unsigned IDS_UPDATE_CHECK = 104;
constexpr unsigned IDS_DLL_CHECK = 105;
constexpr unsigned IDS_FILE_CHECK = 106;
constexpr unsigned IDS_DLL_DOWNLOAD = 107;
constexpr unsigned IDS_INTERNAL = 108;
constexpr unsigned IDS_REGISTRY = 109;
constexpr unsigned IDS_FILE_DOWNLOAD = 110;
constexpr unsigned IDS_CYCLE = 111;
constexpr unsigned IDS_LOCKED = 112;
constexpr unsigned IDS_LOCKED_MORE = 113;
constexpr unsigned IDS_NO_DLL = 114;
constexpr unsigned IDS_NO_VERSION = 115;
constexpr unsigned IDS_NO_URL = 116;
constexpr unsigned IDS_OLD_DLL = 117;
constexpr unsigned IDS_UPDATE_STARTING = 118;
constexpr unsigned IDS_TITLE = 119;
constexpr unsigned IDS_VERIFYING = 120;
constexpr unsigned IDS_CHAIN_TOO_LONG = 121;
constexpr unsigned IDS_SERVER_TOO_SLOW = 122;

// Registers the dialog, the clip and the strings for the module (null: the program).
struct HINSTANCE__;
void RegisterMendrelResources(HINSTANCE__* module);
