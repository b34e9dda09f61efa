// The demo's sounds, synthesised: a short music loop (Ogg Vorbis) and a click (WAV).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::demo_assets {

constexpr int kSampleRate = 44100;

// Eight seconds of a quiet arpeggio over four chords, mono, ending where it begins so that it
// loops without a seam.
std::vector<float> MusicLoop();
// A soft 70 ms click for buttons and page turns, mono.
std::vector<float> Click();

bool WriteWav(const std::string& path, const std::vector<float>& samples);
bool WriteOgg(const std::string& path, const std::vector<float>& samples, float quality);

}  // namespace corvane::demo_assets
