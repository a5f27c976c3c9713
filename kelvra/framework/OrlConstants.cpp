/*
 * Tuning values are kept as raw 32-bit words, so one array holds both the floats and the integer
 * t79. The constructor copies the bits of the float table and then overwrites t79. The getters
 * reinterpret a word without checking its type, so the caller must know which one fits the
 * position.
 */
#include "framework/OrlConstants.h"

#include <bit>
#include <numbers>

namespace {
OrlConstants* g_constants = nullptr;

constexpr float kPi = std::numbers::pi_v<float>;

// t1..t101 in order; t79 is the integer 5 and is stored apart.
const float kTuning[OrlConstants::kTuningCount] = {
    0.3f, kPi * 90.0f / 180.0f, 1.8f, 1.0f, 0.05f, 6.0f, 0.1f, 4.0f, 0.1f, 60.0f,           // t1..t10
    40.0f, 75.0f, 20.0f, 3.0f, 30.0f, 0.0f, 0.7f, 0.9f, 1.0f, 0.5f,                         // t11..t20
    60.0f, 40.0f, 2.0f, 6.0f, 1.5f, 1.0f, 0.3f, 0.7f, 1.0f, 1.1f,                           // t21..t30
    1.2f, 0.75f, 1.0f, 0.8f, 0.5f, 0.3f, 1.0f, 8.0f, 0.2f, 3.0f,                            // t31..t40
    1500.0f, 1.0f, 0.75f, 3.0f, 2.0f, 1.75f, 1.5f, 2.0f, 1.0f / 1500.0f, 1.6f,              // t41..t50
    1.25f, 1.1f, 1.0f, 1.0f, 10.0f, 0.15f, 0.05f, 0.2f, 0.9f, 0.25f,                        // t51..t60
    0.02f, 0.25f, 0.75f, 7.5f, 100.0f, 0.15f, 0.05f, 50.0f, 100.0f, 0.15f,                  // t61..t70
    0.05f, 50.0f, 100.0f, 0.15f, 0.05f, 2.0f, 4.0f, 0.5f, 0.0f, 4.0f,                       // t71..t80
    12.0f, 1.0f, 2.0f, 0.4f, 2.25f, kPi * 0.5f, kPi * 0.25f, 0.95f, 0.35f, 5.0f,            // t81..t90
    0.0f, 0.0f, -9.8f, 25.0f, 10.0f, 2.0f, 4.0f, 0.025f, 1.0f, 0.8f,                        // t91..t100
    1.0f};                                                                                  // t101
constexpr int kIntegerTuning = 79;
constexpr int32_t kIntegerTuningValue = 5;
} // namespace

OrlConstants* OrlConstants::Create(const char* title)
{
    // While an object exists, a further call returns it and ignores the new title.
    if (!g_constants) g_constants = new OrlConstants(title);
    return g_constants;
}

OrlConstants* OrlConstants::Existing()
{
    return g_constants;
}

OrlConstants::OrlConstants(const char* title) : HvConstants(title, kApplicationId)
{
    for (int i = 0; i < kTuningCount; ++i) tuning_[i] = std::bit_cast<uint32_t>(kTuning[i]);
    // Position t sits at index t - 1, so this replaces word 78, filled from the table's 0.0f;
    // before the loop, the 5 would be overwritten.
    tuning_[kIntegerTuning - 1] = static_cast<uint32_t>(kIntegerTuningValue);
}

OrlConstants::~OrlConstants()
{
    // Destroying an object that was constructed directly leaves the published one in place.
    if (g_constants == this) g_constants = nullptr;
}

float OrlConstants::GetFloat(int t) const
{
    return t >= 1 && t <= kTuningCount ? std::bit_cast<float>(tuning_[t - 1]) : 0.0f;
}

int32_t OrlConstants::GetInt(int t) const
{
    // Nothing is converted: GetInt(4) on the stored 1.0f gives its bits, 0x3F800000 or 1065353216,
    // not 1.
    return t >= 1 && t <= kTuningCount ? static_cast<int32_t>(tuning_[t - 1]) : 0;
}
