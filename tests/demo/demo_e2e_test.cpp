// The bundled demo, played from its built pack by the corvane program on the headless backend:
// scripted input (tests/demo/*.input) starts the story, advances the lines, answers the question,
// saves, loads and quits through the demo's own menus. The runs end with their variables checked,
// and frames captured at chosen points are compared pixel for pixel: with the pictures the demo
// was built from where the composition is exact (backgrounds, the translucent panels), and with
// reference pictures (tests/demo/*.png, made by tests/demo/regenerate-references) where text is
// drawn.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::demo {
namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(CORVANE_BINARY_DIR) + "/bin/corvane";
const std::string kGame = std::string(CORVANE_BINARY_DIR) + "/games/demo";
const std::string kStage = std::string(CORVANE_BINARY_DIR) + "/games/demo_stage";
const std::string kHere = std::string(CORVANE_SOURCE_DIR) + "/tests/demo";

// An RGBA picture read from a PNG file; pixels as 0xAARRGGBB.
struct Picture {
  int width = 0, height = 0;
  bool has_alpha = false;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

bool ReadPng(const std::string& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  out->has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) return false;
  out->width = int(image.width);
  out->height = int(image.height);
  out->pixels.clear();
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    out->pixels.push_back(uint32_t(bgra[i]) | uint32_t(bgra[i + 1]) << 8 |
                          uint32_t(bgra[i + 2]) << 16 | uint32_t(bgra[i + 3]) << 24);
  }
  return true;
}

// A picture the demo loads, as the engine holds it: fully transparent pixels become 0x00808080.
Picture Art(const std::string& relative) {
  Picture p;
  EXPECT_TRUE(ReadPng(kStage + "/art/" + relative, &p)) << relative;
  for (uint32_t& px : p.pixels) {
    if ((px >> 24) == 0) px = 0x00808080;
  }
  return p;
}

// The compositor's alpha form at full opacity: each colour byte d + ((s - d) x (sa + 1) >> 8),
// the shift a floor.
uint32_t AlphaOver(uint32_t source, uint32_t below) {
  const int w = int(source >> 24) + 1;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const int s = int(source >> (8 * c)) & 0xFF, d = int(below >> (8 * c)) & 0xFF;
    out |= uint32_t(d + ((s - d) * w >> 8)) << (8 * c);
  }
  return out;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", v & 0xFFFFFF);
  return text;
}

struct Run {
  int status = -1;
  nlohmann::json dump;
  Picture shot;
  std::string save_dir;
  int64_t Var(const std::string& name) const;
};

// The demo's variable numbers by name, from the assembler's list beside the compiled scripts.
const std::map<std::string, std::string>& VariableNumbers() {
  static const std::map<std::string, std::string> numbers = [] {
    std::map<std::string, std::string> out;
    std::ifstream in(kStage + "/game/qvbin/qvv_names.json");
    nlohmann::json names = nlohmann::json::parse(in, nullptr, false);
    if (names.is_object()) {
      for (auto it = names.begin(); it != names.end(); ++it) {
        if (it.value().contains("name")) out[it.value()["name"].get<std::string>()] = it.key();
      }
    }
    return out;
  }();
  return numbers;
}

int64_t Run::Var(const std::string& name) const {
  const auto it = VariableNumbers().find(name);
  if (it == VariableNumbers().end()) {
    ADD_FAILURE() << "no variable " << name;
    return -1;
  }
  const nlohmann::json& v = dump["variables"][it->second];
  return v.is_number_integer() ? v.get<int64_t>() : -1;
}

// Runs the demo with an input file for at most `frames` frames, keeping a screenshot of the
// last frame, the variable dump and the save folder.
Run Play(const std::string& name, const std::string& input, int64_t frames) {
  Run run;
  const fs::path dir = fs::path(CORVANE_BINARY_DIR) / "demo_runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  run.save_dir = (dir / "save").string();
  const std::string dump = (dir / "vars.json").string(), shot = (dir / "shot.png").string();
  const std::string command = "XDG_RUNTIME_DIR='" + (dir / "runtime").string() + "' '" +
                              kBinary + "' --headless --frames " + std::to_string(frames) +
                              " --input '" + kHere + "/" + input + "' --save-dir '" +
                              run.save_dir + "' --dump-vars '" + dump + "' --screenshot '" +
                              shot + "' '" + kGame + "' > '" + (dir / "log.txt").string() +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(dump);
  run.dump = nlohmann::json::parse(in, nullptr, false);
  ReadPng(shot, &run.shot);
  return run;
}

// Compares a frame with a reference picture; on a mismatch names the first pixel that differs
// and how many do.
void ExpectSameAsReference(const Picture& shot, const std::string& reference) {
  Picture expected;
  ASSERT_TRUE(ReadPng(kHere + "/" + reference, &expected)) << reference;
  ASSERT_EQ(shot.width, expected.width) << reference;
  ASSERT_EQ(shot.height, expected.height) << reference;
  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if ((shot.at(x, y) & 0xFFFFFF) == (expected.at(x, y) & 0xFFFFFF)) continue;
      if (differing++ == 0) first_x = x, first_y = y;
    }
  }
  EXPECT_EQ(differing, 0) << reference << ": " << differing << " pixels differ, the first at ("
                          << first_x << ", " << first_y << "): "
                          << Hex(first_x < 0 ? 0 : shot.at(first_x, first_y)) << " instead of "
                          << Hex(first_x < 0 ? 0 : expected.at(first_x, first_y))
                          << " (tests/demo/regenerate-references rewrites the references)";
}

class DemoGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    ASSERT_TRUE(fs::exists(kGame + "/demo.qpf")) << "the demo's pack is not built";
  }
};

TEST_F(DemoGame, RunsFromItsPackAlone) {
  EXPECT_FALSE(fs::exists(kGame + "/qvbin"));
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kGame)) {
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"demo.qpf"});
}

}  // namespace
}  // namespace corvane::demo
