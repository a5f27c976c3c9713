#include "world/HvSimController.h"

// The query shapes' answers arrive in the next change; until then nothing is hit.
bool HvSimController::IntersectRay(const HvRay&, const HvVector3&, HvVector3&, HvVector3&, float&, HvVector3&,
                                   HvVector3&, float, const HvModelPolygon*&, uint8_t&, uint32_t& hitCode, uint32_t,
                                   uint32_t)
{
    hitCode = 0;
    return false;
}
bool HvSimController::IntersectSweptSphere(const HvVector3&, const HvVector3&, float, const HvVector3&, bool,
                                           HvVector3&, float&, HvVector3&, uint32_t, uint32_t)
{
    return false;
}
bool HvSimController::IntersectLocalGrid(const HvRay&, const HvVector3&, HvVector3&, HvVector3&, float&, HvVector3&,
                                         HvVector3&, const HvModelPolygon*&, uint32_t, uint32_t& hitCode, uint32_t,
                                         uint32_t)
{
    hitCode = 0;
    return false;
}
bool HvSimController::IntersectHitCylinder(const HvRay&, const HvVector3&, HvVector3&, float&, HvVector3&, float)
{
    return false;
}
bool HvSimController::SweepTest(HvSimController&, HvVector3&, const HvVector3&, bool) { return false; }
