/*
 * Synthesises the demo's mono sounds as float samples at kSampleRate and writes them out.
 * MusicLoop sums notes from AddNote into a buffer exactly four bars long. Click builds a short
 * falling blip. WriteWav stores samples as 16-bit PCM WAV, and WriteOgg as Ogg Vorbis through
 * EncodeOggVorbis.
 */
#include "demo_assets/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/ogg_vorbis_encoder.h"

namespace corvane::demo_assets {
namespace {

double NoteHz(int midi) {
  // Equal temperament from MIDI 69 at 440 Hz: 81 gives 880 Hz, and the first bass root, 41, about
  // 87.3 Hz.
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds a note into a loop of `out.size()` samples, wrapping its tail to the start so that the
// loop has no seam.
void AddNote(std::vector<float>& out, double start_s, double length_s, int midi, double gain,
             double attack_s, double decay_per_s, double brightness) {
  const size_t n = out.size();
  const double hz = NoteHz(midi);
  const size_t first = size_t(start_s * kSampleRate);
  const size_t count = size_t(length_s * kSampleRate);
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / kSampleRate;
    // The envelope is a linear rise over attack_s, an exponential decay and a linear fade over the
    // note's last 20 ms.
    const double envelope =
        std::min(1.0, t / attack_s) * std::exp(-decay_per_s * t) *
        std::min(1.0, double(count - i) / (0.02 * kSampleRate));  // 20 ms release, no click
    const double phase = 2 * M_PI * hz * t;
    const double wave = std::sin(phase) + brightness * 0.35 * std::sin(2 * phase) +
                        brightness * 0.12 * std::sin(3 * phase);
    // The modulo wraps samples past the end of the buffer. The last plucked note starts at 7.75 s
    // and lasts 0.9 s, so its final 0.65 s land at the start of the 8 s loop.
    out[(first + i) % n] += float(gain * envelope * wave);
  }
}

}  // namespace

std::vector<float> MusicLoop() {
  const double bar = 2.0;  // 120 beats a minute, four beats a bar
  std::vector<float> out(size_t(4 * bar * kSampleRate), 0.0f);
  // F major 7, G, E minor 7, A minor: roots and the arpeggio above them (MIDI numbers).
  const int roots[4] = {41, 43, 40, 45};
  const int arpeggios[4][8] = {{65, 69, 72, 76, 72, 69, 65, 69},
                               {67, 71, 74, 79, 74, 71, 67, 71},
                               {64, 67, 71, 74, 71, 67, 64, 67},
                               {69, 72, 76, 81, 76, 72, 69, 72}};
  for (int b = 0; b < 4; ++b) {
    const double at = b * bar;
    AddNote(out, at, bar, roots[b], 0.16, 0.02, 0.6, 0.5);  // bass
    for (int k = 0; k < 3; ++k) {                           // pad
      // The pad plays the first three arpeggio notes an octave down, with a slow attack and no
      // overtones.
      AddNote(out, at, bar, arpeggios[b][k] - 12, 0.035, 0.5, 0.2, 0.0);
    }
    for (int s = 0; s < 8; ++s) {  // eighth notes, plucked
      AddNote(out, at + s * bar / 8, 0.9, arpeggios[b][s], 0.07, 0.005, 3.5, 1.0);
    }
  }
  // Notes are summed without limiting, so each sample is clamped to -1..1 here.
  for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
  return out;
}

std::vector<float> Click() {
  std::vector<float> out(size_t(0.07 * kSampleRate));
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) / kSampleRate;
    // The pitch slides from 1500 Hz to 900 Hz over the 70 ms, with a 2 ms fade-in and a fast
    // exponential decay.
    const double hz = 1500 - 600 * t / 0.07;
    out[i] =
        float(0.45 * std::exp(-t * 70) * std::sin(2 * M_PI * hz * t) * std::min(1.0, t / 0.002));
  }
  return out;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // Each 16-bit mono sample takes two bytes. 36 + data_size is the file length after the first 8
  // bytes of the 44-byte header.
  const uint32_t data_size = uint32_t(samples.size() * 2);
  auto u32 = [&](uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data_size);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  // The byte rate is two bytes per sample; the next two fields are a 2-byte block and 16 bits per
  // sample.
  u32(kSampleRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(data_size);
  // Each sample is clamped, scaled to ±32767 and written little-endian through its
  // two's-complement bit pattern.
  for (float v : samples) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
  return std::fclose(f) == 0;
}

bool WriteOgg(const std::string& path, const std::vector<float>& samples, float quality) {
  const std::vector<uint8_t> ogg =
      tools::EncodeOggVorbis(samples, 1, kSampleRate, quality, 1, "Corvane demo loop");
  // An empty result means the encoder failed, and no file is created then.
  if (ogg.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(ogg.data(), 1, ogg.size(), f) == ogg.size();
  // The file is closed even when the write fell short, and both outcomes must succeed.
  return std::fclose(f) == 0 && written;
}

}  // namespace corvane::demo_assets
