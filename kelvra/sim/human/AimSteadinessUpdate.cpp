#include "sim/human/AimSteadiness.h"

void AimSteadiness::Update(int32_t, uint16_t, float, uint32_t, int32_t, float, float) {}
void AimSteadiness::AddKick(float) {}
void AimSteadiness::GetAimDirection(HvVector3& out) { out = HvVector3(1.0f, 0.0f, 0.0f); }
