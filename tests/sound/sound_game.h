// End-to-end sound runs: a script assembled into a game folder together with sound files made by
// the test, run headless with the mixer's output captured to a WAV file, which is read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace corvane::sound::testing {

struct Capture {
  bool header_ok = false;
  uint32_t riff_size = 0;
  uint32_t data_size = 0;
  size_t file_size = 0;
  std::vector<int16_t> samples;  // interleaved left, right

  size_t Frames() const { return samples.size() / 2; }
  int16_t Left(size_t frame) const { return samples[2 * frame]; }
  int16_t Right(size_t frame) const { return samples[2 * frame + 1]; }
};

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Reads a capture and checks its 44-byte header: PCM, 2 channels, 44100 Hz, 16 bits.
inline Capture ReadCapture(const std::string& path) {
  Capture c;
  const std::vector<uint8_t> b = ReadFileBytes(path);
  c.file_size = b.size();
  if (b.size() < 44) return c;
  const std::vector<uint8_t> fixed = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
  c.header_ok = std::string(b.begin(), b.begin() + 4) == "RIFF" &&
                std::string(b.begin() + 8, b.begin() + 16) == "WAVEfmt " && U32At(b, 16) == 16 &&
                std::equal(fixed.begin(), fixed.end(), b.begin() + 20) &&
                std::string(b.begin() + 36, b.begin() + 40) == "data";
  c.riff_size = U32At(b, 4);
  c.data_size = U32At(b, 40);
  for (size_t i = 44; i + 1 < b.size(); i += 2) c.samples.push_back(int16_t(b[i] | b[i + 1] << 8));
  return c;
}

struct SoundRun {
  e2e::GameRun run;
  Capture capture;
};

// Assembles the script ("main.qvs", with the project text when given), writes the files beside
// qvbin/ and runs the game for at most max_frames frames with the audio captured.
inline SoundRun RunSoundGame(const std::string& script,
                             const std::map<std::string, std::vector<uint8_t>>& files,
                             int64_t max_frames = 600, const std::string& project = "") {
  SoundRun out;
  const std::string dir = e2e::FreshGameDirForThisTest();
  out.run.assembled = project.empty()
                          ? corvane::testing::AssembleProject(script, dir, &out.run.assembler_error)
                          : corvane::testing::AssembleScripts({{"main.qvs", script}}, project, dir,
                                                              &out.run.assembler_error);
  if (!out.run.assembled) return out;
  for (const auto& [name, bytes] : files) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }
  const std::string capture_path = dir + "/capture.wav";
  e2e::ResetEngineState();
  {
    corvane::testing::QuietHeadless headless;
    engine::RunOptions options;
    options.game_folder = dir;
    options.take_instance_locks = false;
    options.max_frames = max_frames;
    options.record_audio_path = capture_path;
    out.run.result = engine::RunProgram(headless, options);
    out.run.dump = nlohmann::json::parse(vm::VariableDumpJson());
  }
  out.capture = ReadCapture(capture_path);
  return out;
}

// The first frame from which on a channel is not silent, or npos.
inline size_t FirstSounding(const Capture& c) {
  for (size_t i = 0; i < c.Frames(); ++i)
    if (c.Left(i) != 0 || c.Right(i) != 0) return i;
  return std::string::npos;
}

inline size_t LastSounding(const Capture& c) {
  for (size_t i = c.Frames(); i-- > 0;)
    if (c.Left(i) != 0 || c.Right(i) != 0) return i;
  return std::string::npos;
}

}  // namespace corvane::sound::testing
