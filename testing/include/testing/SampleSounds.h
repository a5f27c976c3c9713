// The sound device demo's waves, 16-bit mono PCM at 22050 Hz from integer
// arithmetic alone: "sound/demo/tone.wav" (a triangle of 441 Hz, one second,
// a whole number of periods so that it loops without a click),
// "sound/demo/ping.wav" (a tenth of a second fading out, for hearing the
// reverb environments) and "sound/demo/piece.wav" (a six-second melody of
// twelve notes, streamed).
//
// The game's waves (GameSoundFiles): short menu, loading, death and kit
// music streams, a rifle shot, the impacts, ricochets, whizzes, glass,
// blasts and fires of combat at 11,025 Hz, and a fifth of a second at
// 11,025 Hz for each voice line named.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/SampleContent.h"

namespace sample {

std::vector<ContentFile> DemoSoundFiles();
std::vector<ContentFile> GameSoundFiles(const std::vector<std::string>& voiceWaves);
// A RIFF wave of 16-bit mono samples at rate.
std::string PcmWave(const std::vector<int16_t>& samples, uint32_t rate);

} // namespace sample
