#include "testing/SampleSounds.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "testing/MapWriter.h"

namespace sample {

namespace {

constexpr uint32_t kRate = 22050;

std::string Wave(const std::vector<int16_t>& samples, uint32_t rate = kRate)
{
    mapwriter::Bytes out;
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.data += "RIFF";
    out.U32(36 + bytes);
    out.data += "WAVEfmt ";
    out.U32(16);
    out.U16(1), out.U16(1), out.U32(rate), out.U32(rate * 2), out.U16(2), out.U16(16);
    out.data += "data";
    out.U32(bytes);
    for (int16_t s : samples) out.U16(uint16_t(s));
    return out.data;
}

// One triangle sample of a period, at phase p, peak `peak`.
int32_t Triangle(uint32_t p, uint32_t period, int32_t peak)
{
    const int32_t t = int32_t(4 * int64_t(p) * peak / period) - peak; // -peak .. 3 peak
    return t < peak ? t : 2 * peak - t;
}

// `count` samples of a triangle with a period of `period` samples; attack
// and release of `edge` samples each (0: none).
void Note(std::vector<int16_t>& out, uint32_t count, uint32_t period, int32_t peak, uint32_t edge)
{
    for (uint32_t i = 0; i < count; ++i) {
        int64_t v = Triangle(i % period, period, peak);
        if (edge && i < edge) v = v * i / edge;
        if (edge && count - i < edge) v = v * (count - i) / edge;
        out.push_back(int16_t(v));
    }
}

constexpr uint32_t kVoiceRate = 11025;

// A repeatable noise sample of -32768 .. 32767.
struct Noise {
    uint32_t seed;
    int32_t Next()
    {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 16) & 0xFFFF) - 32768;
    }
};

// `count` samples of noise smoothed by `smooth` (0 none .. 255 heavy: a
// deeper rumble), peak `peak`, fading out unless it loops.
std::vector<int16_t> Burst(uint32_t count, int32_t smooth, int32_t peak, uint32_t seed, bool loop = false)
{
    std::vector<int16_t> out(count);
    Noise n{seed};
    int64_t level = 0;
    for (uint32_t i = 0; i < count; ++i) {
        level = (level * smooth + int64_t(n.Next()) * (256 - smooth)) / 256;
        const int64_t fade = loop ? int64_t(count) : int64_t(count - i);
        out[i] = int16_t(level * peak / 32768 * fade / int64_t(count));
    }
    return out;
}

// A triangle whose period glides from `from` to `to` samples, fading in and out.
std::vector<int16_t> Glide(uint32_t count, uint32_t from, uint32_t to, int32_t peak)
{
    std::vector<int16_t> out(count);
    uint32_t phase = 0;
    const uint32_t edge = count / 8 + 1;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t period = from + uint32_t((int64_t(to) - int64_t(from)) * int64_t(i) / int64_t(count));
        phase = (phase + 1) % period;
        int64_t v = Triangle(phase, period, peak);
        if (i < edge) v = v * i / edge;
        if (count - i < edge) v = v * (count - i) / edge;
        out[i] = int16_t(v);
    }
    return out;
}

// A tune of the given periods, `noteSamples` each.
std::vector<int16_t> Tune(std::initializer_list<uint32_t> periods, uint32_t noteSamples, int32_t peak)
{
    std::vector<int16_t> out;
    for (uint32_t p : periods) Note(out, noteSamples, p, peak, 300);
    return out;
}

uint32_t Hash(const std::string& text)
{
    uint32_t h = 2166136261u;
    for (char c : text) h = (h ^ uint8_t(c)) * 16777619u;
    return h;
}

} // namespace

std::string PcmWave(const std::vector<int16_t>& samples, uint32_t rate) { return Wave(samples, rate); }

std::vector<ContentFile> GameSoundFiles(const std::vector<std::string>& voiceWaves)
{
    std::vector<ContentFile> files;
    auto add = [&](const std::string& name, const std::vector<int16_t>& samples, uint32_t rate) {
        files.push_back({"sound/" + name, Wave(samples, rate)});
    };
    // Music: short streams of a few notes (periods at 22050 Hz).
    add("qm_main_theme.wav", Tune({84, 67, 56, 42, 56, 67}, kRate / 3, 9000), kRate);
    add("action1.wav", Tune({112, 100, 84, 100}, kRate / 2, 9000), kRate);
    add("load1.wav", Tune({67, 75, 84, 100}, kRate / 2, 8000), kRate);
    add("load3.wav", Tune({56, 67, 56, 75}, kRate / 2, 8000), kRate);
    add("action3.wav", Tune({100, 84, 75, 84}, kRate / 2, 9000), kRate);
    for (int i = 1; i <= 4; ++i)
        add("death" + std::to_string(i) + ".wav", Tune({uint32_t(120 + 10 * i), uint32_t(150 + 10 * i)}, kRate, 9000),
            kRate);
    add("kitmusic.wav", Tune({75, 67, 75, 84, 75, 67}, kRate / 3, 8000), kRate);
    // The credits screen's music.
    add("Credits.wav", Tune({84, 75, 67, 56, 67, 75, 84, 100}, kRate / 2, 8000), kRate);
    // A rifle shot.
    add("w_ak47_ss.wav", Burst(kRate / 4, 40, 30000, 47), kRate);
    // Impacts, ricochets, whizzes, glass, blasts and fires, at 11025 Hz.
    const char* const impacts[] = {
        "e_bullet_wric.wav",  "e_bullet_wric2.wav", "e_bullet_wric3.wav", "e_bullet_ric1.wav",  "e_bullet_ric2.wav",
        "e_bullet_sric1.wav", "e_bullet_sric2.wav", "e_bullet_rich.wav",  "e_bullet_rich1.wav", "e_bullet_dric.wav",
        "e_bullet_dric1.wav", "e_bullet_dric2.wav", "e_bullet_mric1.wav", "e_bullet_mric2.wav", "e_bullet_mric3.wav",
        "e_bullet_wood.wav",  "e_bullet_tree.wav",  "e_bullet_con.wav",   "e_bullet_hmet.wav",  "e_bullet_lmet.wav",
        "e_bullet_snd.wav",   "e_bullet_water.wav", "e_bullet_dirt.wav",
    };
    for (const char* name : impacts) {
        const uint32_t h = Hash(name);
        if (std::string(name).find("ric") != std::string::npos)
            add(name, Glide(kVoiceRate / 4, 8 + h % 8, 30 + h % 20, 16000), kVoiceRate);
        else add(name, Burst(kVoiceRate / 6, int32_t(h % 160), 20000, h), kVoiceRate);
    }
    for (int i = 1; i <= 4; ++i)
        add("e_bullet_wiz" + std::to_string(i) + ".wav", Glide(kVoiceRate / 4, uint32_t(10 + i), uint32_t(22 + 2 * i), 14000),
            kVoiceRate);
    const char* const sizes[] = {"sm", "med", "lg"};
    for (int s = 0; s < 3; ++s)
        for (int i = 1; i <= 3; ++i)
            add(std::string("a_") + sizes[s] + "glass" + std::to_string(i) + ".wav",
                Burst(kVoiceRate * uint32_t(2 + s) / 8, 10 + 10 * i, 18000, uint32_t(100 * s + i)), kVoiceRate);
    add("a_glasshit.wav", Burst(kVoiceRate / 8, 15, 18000, 400), kVoiceRate); // a pane cracking
    const char* const blasts[] = {"a_exfrag_air.wav", "a_exfrag1.wav",       "a_exfrag2.wav",     "a_exm1.wav",
                                  "a_exm2.wav",       "a_crumblecement.wav", "a_exfragwater2.wav", "e_leaves.wav"};
    for (const char* name : blasts) add(name, Burst(kVoiceRate, 200 + int32_t(Hash(name) % 40), 30000, Hash(name)), kVoiceRate);
    const char* const fires[] = {"e_smfire.wav", "a_smoldertank2.wav", "e_bigfire.wav", "e_medfire.wav"};
    for (const char* name : fires) add(name, Burst(kVoiceRate * 2, 180, 9000, Hash(name), true), kVoiceRate);
    // The ambience: the mission's bed and its sources, the wind's and the
    // rain's loops (two seconds each), the footsteps by surface, the splashes
    // and the breath of a run.
    add("Low_Amb1.wav", Burst(kVoiceRate * 2, 240, 6000, 11, true), kVoiceRate);
    std::vector<int16_t> hum;
    Note(hum, kVoiceRate * 2, 90, 10000, 0); // 122.5 Hz, whole periods
    add("amb_generator.wav", hum, kVoiceRate);
    add("amb_stream.wav", Burst(kVoiceRate * 2, 60, 8000, 12, true), kVoiceRate);
    add("amb_crow.wav", Glide(kVoiceRate / 3, 30, 45, 14000), kVoiceRate);
    add("ambient_fx_birds.wav", Glide(kVoiceRate / 4, 8, 12, 10000), kVoiceRate);
    add("e_thunder1.wav", Burst(kVoiceRate * 2, 250, 30000, 13), kVoiceRate);
    const char* const loops[] = {"ew_breezy_f.wav",    "ew_breezy_over.wav", "ew_gusty_base1.wav", "ew_gusty_base2.wav",
                                 "ew_gusty_f.wav",     "ew_gusty_over2.wav", "ew_windy_base1.wav", "ew_windy_base2.wav",
                                 "ew_windy_over.wav",  "e_rain_glass.wav",   "e_rain_glass1.wav",  "e_rain_grass.wav",
                                 "e_rain_grass1.wav",  "e_rain_street.wav",  "e_rain_street1.wav", "e_rain_tin.wav",
                                 "e_rain_tin2.wav",    "e_rain_water1.wav",  "e_rain_wood.wav",    "e_rain_wood1.wav"};
    for (const char* name : loops)
        add(name, Burst(kVoiceRate * 2, 100 + int32_t(Hash(name) % 140), 8000, Hash(name), true), kVoiceRate);
    const char* const surfaces[] = {"grass", "carpet", "concrete", "hwood", "hmetal", "asphalt", "dirt", "puddle",
                                    "lmetal", "hsnow",  "lsnow",    "hbrush", "gravel"};
    for (const char* surface : surfaces)
        for (const char* foot : {"l", "r", "m"}) {
            const std::string name = std::string("f_") + foot + surface + ".wav";
            add(name, Burst(kVoiceRate / 8, int32_t(Hash(name) % 200), 12000, Hash(name)), kVoiceRate);
        }
    for (const char* name : {"f_lwading.wav", "f_rwading.wav", "f_lglass.wav", "f_rglass.wav"})
        add(name, Burst(kVoiceRate / 6, int32_t(Hash(name) % 120), 12000, Hash(name)), kVoiceRate);
    add("f_inwater.wav", Burst(kVoiceRate / 3, 30, 16000, 14), kVoiceRate);
    add("f_outwater.wav", Burst(kVoiceRate / 3, 50, 14000, 15), kVoiceRate);
    // What a soldier's body, kit and weapons make: wounds, falls, rustles,
    // reloads, a trigger's click, spent cases by surface, and the sounds the
    // console and the interface play.
    const char* const bodies[] = {"e_wound_whump.wav",   "e_avatar_whump.wav",  "e_body_fall.wav",   "a_msplash.wav",
                                  "f_branch_rustle1.wav", "f_branch_rustle2.wav", "f_side_rustle.wav", "f_mlbrush.wav",
                                  "f_mlwood.wav",        "qx_equipchg.wav",     "c_trigger.wav",     "w_m16_rl.wav",
                                  "w_m1911_rl.wav",      "w_m24_rl.wav",        "w_shtgn_rl.wav",    "w_cshells.wav",
                                  "w_hmshells.wav",      "w_wshells.wav",       "qx_bark.wav",       "qx_scream.wav",
                                  "a_foghorn.wav"};
    for (const char* name : bodies)
        add(name, Burst(kVoiceRate / 5, int32_t(Hash(name) % 180), 14000, Hash(name)), kVoiceRate);
    add("i_launch5.wav", Glide(kVoiceRate / 3, 20, 12, 12000), kVoiceRate);
    add("i_ui6.wav", Glide(kVoiceRate / 6, 16, 12, 10000), kVoiceRate);
    add("breath_run_m.wav", Glide(kVoiceRate, 200, 260, 5000), kVoiceRate);
    add("breath_run_f.wav", Glide(kVoiceRate, 150, 190, 5000), kVoiceRate);
    // The voice lines: a fifth of a second each, a glide of its own.
    for (const std::string& name : voiceWaves) {
        const uint32_t h = Hash(name);
        add(name, Glide(kVoiceRate / 5, 40 + h % 30, 50 + (h >> 8) % 40, 12000), kVoiceRate);
    }
    return files;
}

std::vector<ContentFile> DemoSoundFiles()
{
    std::vector<int16_t> tone, ping, piece;
    Note(tone, kRate, 50, 12000, 0); // 441 Hz, 441 whole periods
    for (uint32_t i = 0; i < kRate / 10; ++i)
        ping.push_back(int16_t(int64_t(Triangle(i % 25, 25, 20000)) * (kRate / 10 - i) / (kRate / 10)));
    // Periods of a simple tune (samples at 22050 Hz): C D E G E D C E G A G C.
    const uint32_t periods[] = {84, 75, 67, 56, 67, 75, 84, 67, 56, 50, 56, 42};
    for (uint32_t p : periods) Note(piece, kRate / 2, p, 10000, 400);
    return {{"sound/demo/tone.wav", Wave(tone)}, {"sound/demo/ping.wav", Wave(ping)}, {"sound/demo/piece.wav", Wave(piece)}};
}

} // namespace sample
