// Where the message queues keep their save files: the client's profile root
// (from the configuration component's application information) followed by
// "Core\q\", or the system's temporary folder followed by "q\" when there is
// no profile root. Internal to the queue.
#pragma once

#include "mfc/CString.h"

// The profile root as the application-information object reports it; empty
// when the object cannot be created, the call fails or the text is empty.
CString OssaryProfileRoot();
// The system's temporary folder (at most 260 characters), ending in a separator.
CString OssaryTempFolder();
