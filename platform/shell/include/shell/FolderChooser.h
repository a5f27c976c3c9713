// The shell's folder chooser (SHBrowseForFolder): a modal dialog with a tree
// of folders, its title above, OK and Cancel below.
//
// The tree starts at one root, "C:\", the drive that the path mapper maps to
// the game folder (or the host's root when none is set), opened at the start;
// a folder's subfolders are listed when it is opened, through the path mapper,
// sorted without regard to case. A folder reached through a symbolic link is
// listed like any other: the chooser only names a folder, it opens nothing.
// OK gives the selected folder as an item list, which SHGetPathFromIDList
// turns into its Windows-form path ("C:\Games\Sky"; the root is "C:\") and
// ILFree frees; Cancel, Escape or no selection give null. Only file-system
// folders exist here, so BIF_RETURNONLYFSDIRS changes nothing, and the root
// asked for (pidlRoot) is always the drive; a callback (lpfn) is not called.
//
// Control ids: the tree 0x3741 and the title 0x3742, as the system's own
// dialog has them, OK IDOK and Cancel IDCANCEL.
#pragma once

#include "core/Types.h"
#include "win/WindowTree.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr int kFolderChooserTreeId = 0x3741;
constexpr int kFolderChooserTitleId = 0x3742;

struct BROWSEINFOA {
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr;
    LPSTR pszDisplayName = nullptr; // MAX_PATH bytes: the chosen folder's own name
    LPCSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// False (and an empty text) when the list is null or the path does not fit
// MAX_PATH (260) bytes with its ending zero.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);
void ILFree(LPITEMIDLIST list);
#define SHBrowseForFolder SHBrowseForFolderA
#define SHGetPathFromIDList SHGetPathFromIDListA
