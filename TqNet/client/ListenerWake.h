// Ends the current wait of every listener thread that waits on the service's
// socket (RunTqListener): its stop event was set, or another listener queued
// work for it. Internal to the network library.
#pragma once

void WakeTqListeners();
