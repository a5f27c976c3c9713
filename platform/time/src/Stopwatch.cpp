/*
 * Takes the start time and refreshes the current one on request.
 */
#include "time/Stopwatch.h"

#include "time/Time.h"

void HvElapsedTime::Start()
{
    start = timeGetTime();
    now = start;
}

void HvElapsedTime::Update() { now = timeGetTime(); }
