// Where the message queues keep their save files: the client's profile root
// (from the configuration component's application information) followed by
// "Core\q\", or the system's temporary folder followed by "q\" when there is
// no profile root. Internal to the queue.
#pragma once

#include "mfc/CString.h"

// The profile root, ending in a separator; empty when it cannot be had.
CString OssaryProfileRoot();
// The system's temporary folder (at most 260 characters), ending in a separator.
CString OssaryTempFolder();
// Creates every missing folder on the path; failures are left to the file
// operations that follow.
void OssaryCreateAllDirectories(const CString& folder);
