#include "sim/human/SimHuman.h"

uint32_t SimHuman::hitReportsSent = 0;
uint32_t SimHuman::killReportsSent = 0;

void SimHuman::ApplyHitReport(uint8_t, uint8_t, const HvVector3&, const HvVector3&, int32_t) {}
