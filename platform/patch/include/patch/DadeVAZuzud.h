// The patch library's one entry point: brings one product's folder up to the
// newest version its publisher signed.
//
// DadeVAZuzud32(root, keyPath, 0, callback, context) reads the product's
// settings below root\keyPath, and only there:
//   "UpdateURL"       the web folder of its updates (none: kPatchNoUpdateUrl);
//   "CurrentVersion"  the installed version (none: kPatchNoCurrentVersion);
//   "PublicKey"       the publisher's Ed25519 key, 64 hexadecimal digits
//                     (none or bad: kPatchNotTrusted, nothing is applied).
// The web folder holds, for each version that has a successor, the manifest
// "<version>.manifest" (patch/PatchManifest.h) and its detached signature
// "<version>.manifest.sig"; manifests chain from CurrentVersion to the newest.
// No manifest for CurrentVersion: already current (kPatchAlreadyCurrent).
//
// The run is synchronous, calls the callback only on the calling thread and
// never after it returns, and has no window of its own. The callback's ids
// (below) follow the patcher's table; only two answers are used: 4108
// (kPatchCbUpdateStarting, before any file is touched; 0 stops the run with
// nothing changed, kPatchCancelled) and 4109 (kPatchCbApplyFolder, the target
// folder as a pointer to its zero-terminated Windows-form text). Every text
// handed over is zero-terminated and valid during the call only.
//
// Every file changed lies beneath the target folder: manifest paths are
// relative, without "." or ".." components, and no symbolic link is followed
// on the way. Each new file is downloaded (capped at the manifest's size) into
// a temporary file in its folder, checked against its SHA-256 and renamed over
// the old one; a file already at its new hash is left alone, so a run that was
// stopped completes next time. "CurrentVersion" is written after each version
// step, as the step's last act.
#pragma once

#include <cstdint>

#include "core/Types.h"
#include "registry/Registry.h"

// The callback: id, the id's data, the caller's context; pointer-sized answer
// (4108 and 4109 answer with pointers).
using PATCH_CALLBACK = uintptr_t (*)(UINT id, void* data, void* context);

extern "C" int DadeVAZuzud32(HKEY root, const char* keyPath, DWORD flags, PATCH_CALLBACK callback, void* context);

// Callback ids the layer sends.
constexpr UINT kPatchCbProgressSteps = 6;   // data: a buffer of 16 bytes, its first i32 the step count
constexpr UINT kPatchCbProgressStep = 8;    // one step done; data null
constexpr UINT kPatchCbStatus = 4100;       // data: a status text
constexpr UINT kPatchCbMessage = 4102;      // data: a message text
constexpr UINT kPatchCbDownloading = 4103;  // data: a status text
constexpr UINT kPatchCbApplying = 4104;     // data: a status text
constexpr UINT kPatchCbUpdateStarting = 4108; // data: the message text; answer 0 to stop
constexpr UINT kPatchCbApplyFolder = 4109;  // data null; answer: const char* of the target folder

// Results (only these are returned).
constexpr int kPatchApplied = 257;          // updates applied
constexpr int kPatchNotTrusted = 258;       // no key, bad key or a signature that does not verify
constexpr int kPatchAlreadyCurrent = 259;   // nothing waiting
constexpr int kPatchNoConnection = 260;     // the web folder cannot be reached
constexpr int kPatchManifestCheck = 261;    // a damaged manifest, an escaping path, a broken chain
constexpr int kPatchFileCheck = 263;        // a file or download does not match its hash
constexpr int kPatchInternal = 265;         // no target folder, a file that cannot be written
constexpr int kPatchRegistry = 266;         // "CurrentVersion" cannot be written
constexpr int kPatchDownload = 267;         // a download failed
constexpr int kPatchCycle = 268;            // a version met twice on the chain
constexpr int kPatchCancelled = 269;        // 4108 answered 0: nothing changed
constexpr int kPatchNoCurrentVersion = 273;
constexpr int kPatchNoUpdateUrl = 274;
constexpr int kPatchNewerFormat = 275;      // a manifest of a format newer than this layer reads
constexpr int kPatchChainTooLong = 276;     // more than 256 steps on the chain (our own result)
constexpr int kPatchServerTooSlow = 277;    // the server did not answer in time, or sent too little (our own result)
