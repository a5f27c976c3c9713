#include "SoundEvents.h"

void StopPlayingSoundEvent() {}
