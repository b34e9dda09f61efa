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

#include <algorithm>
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

struct DemoRun {
  int status = -1;
  nlohmann::json dump;
  Picture shot;
  std::string save_dir;
  std::string audio_path;  // what the mixer played, 16-bit stereo at 44.1 kHz
  int64_t Var(const std::string& name) const;
};

// The demo's variable numbers by name, from the assembler's list that the build keeps beside the
// pack's sources.
const std::map<std::string, std::string>& VariableNumbers() {
  static const std::map<std::string, std::string> numbers = [] {
    std::map<std::string, std::string> out;
    std::ifstream in(kStage + "/qvv_names.json");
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

int64_t DemoRun::Var(const std::string& name) const {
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
DemoRun Play(const std::string& name, const std::string& input, int64_t frames) {
  DemoRun run;
  const fs::path dir = fs::path(CORVANE_BINARY_DIR) / "demo_runs" / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "runtime");
  run.save_dir = (dir / "save").string();
  const std::string dump = (dir / "vars.json").string(), shot = (dir / "shot.png").string();
  run.audio_path = (dir / "audio.wav").string();
  const std::string command = "XDG_RUNTIME_DIR='" + (dir / "runtime").string() + "' '" + kBinary +
                              "' --headless --frames " + std::to_string(frames) + " --input '" +
                              kHere + "/" + input + "' --record-audio '" + run.audio_path +
                              "' --save-dir '" + run.save_dir + "' --dump-vars '" + dump +
                              "' --screenshot '" + shot + "' '" + kGame + "' > '" +
                              (dir / "log.txt").string() + "' 2>&1";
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
                          << first_x << ", " << first_y
                          << "): " << Hex(first_x < 0 ? 0 : shot.at(first_x, first_y))
                          << " instead of " << Hex(first_x < 0 ? 0 : expected.at(first_x, first_y))
                          << " (tests/demo/regenerate-references rewrites the references)";
}

class DemoGame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
    ASSERT_TRUE(fs::exists(kGame + "/demo.qpf")) << "the demo's pack is not built";
  }
};

// The frames compared with reference pictures: input file, number of frames, reference.
// tests/demo/regenerate-references holds the same table.
struct Reference {
  const char* input;
  int64_t frames;
  const char* picture;
};
const Reference kTitleFrame = {"answer1.input", 57, "title.png"};
const Reference kChoiceFrame = {"answer2.input", 560, "choice.png"};
const Reference kLineFrame = {"answer2.input", 810, "line.png"};

// The pixel a stack of pictures gives at a screen point, each picture drawn with the alpha form
// at its screen position, bottom first (the bottom one opaque).
struct Placed {
  const Picture* picture;
  int x, y;
};
uint32_t Composed(std::initializer_list<Placed> stack, int x, int y) {
  uint32_t pixel = 0;
  bool first = true;
  for (const Placed& p : stack) {
    const uint32_t source = p.picture->at(x - p.x, y - p.y);
    pixel = first ? source : AlphaOver(source, pixel);
    first = false;
  }
  return pixel & 0xFFFFFF;
}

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

namespace corvane::demo {
namespace {

TEST_F(DemoGame, TheFirstAnswerPlayedToTheEndAndQuitAfterSayingNoOnce) {
  const DemoRun run = Play("answer1", "answer1.input", 1400);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.dump["error"].is_null()) << run.dump["error"];
  EXPECT_EQ(run.Var("answer"), 1);
  EXPECT_EQ(run.Var("ending"), 1);
  EXPECT_EQ(run.Var("line_no"), 10);    // every line of the story was shown
  EXPECT_EQ(run.Var("request"), 3);     // the story ran to its end
  EXPECT_EQ(run.Var("quit_asked"), 2);  // "No" the first time, "Yes" the second
  EXPECT_EQ(run.Var("title_choice"), 3);
  EXPECT_EQ(run.Var("saves_made"), 0);
  EXPECT_EQ(run.Var("loads_made"), 0);  // "Continue" found no save
  const std::string id = VariableNumbers().at("shown_en");
  EXPECT_EQ(run.dump["variables"][id], "The moon of that night still remembers their promise.");
  EXPECT_FALSE(fs::exists(run.save_dir + "/demo.sd"));
  // The demo ended on its own (EXIT) after fading to black.
  ASSERT_EQ(run.shot.width, 640);
  for (uint32_t px : run.shot.pixels) ASSERT_EQ(px & 0xFFFFFF, 0u);
}

TEST_F(DemoGame, TheSecondAnswerWithASaveAndALoadChangesTheLastLine) {
  const DemoRun run = Play("answer2", "answer2.input", 1600);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.dump["error"].is_null()) << run.dump["error"];
  EXPECT_EQ(run.Var("answer"), 2);
  EXPECT_EQ(run.Var("ending"), 2);
  EXPECT_EQ(run.Var("line_no"), 10);
  EXPECT_EQ(run.Var("saves_made"), 1);
  EXPECT_EQ(run.Var("loads_made"), 1);
  EXPECT_EQ(run.Var("resume_line"), 8);  // saved at the first line after the answer
  EXPECT_EQ(run.Var("quit_asked"), 1);
  const std::string id = VariableNumbers().at("shown_en");
  EXPECT_EQ(run.dump["variables"][id], "A month later, a letter came in crooked handwriting.");
  const std::string state = VariableNumbers().at("save_state");
  EXPECT_EQ(run.dump["variables"][state], nlohmann::json({1, 8, 2}));
  EXPECT_TRUE(fs::exists(run.save_dir + "/demo.sd"));
}

TEST_F(DemoGame, TheTitleScreen) {
  const DemoRun run = Play("title", kTitleFrame.input, kTitleFrame.frames);
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.shot.width, 640);
  const Picture bg = Art("bg/title.png"), button = Art("sys/button.png");
  const Picture sheet = Art("sys/sheet_button.png");
  // The sky where nothing lies over it, and the left end of each button's plate (its label is
  // centred, so the sheet is transparent there: weight 1 still moves the colour by at most 1).
  for (auto [x, y] : {std::pair{8, 8}, {600, 240}, {20, 470}}) {
    EXPECT_EQ(run.shot.at(x, y) & 0xFFFFFF, Composed({{&bg, 0, 0}}, x, y)) << x << ", " << y;
  }
  for (int b = 0; b < 3; ++b) {
    const int top = 270 + 54 * b;
    for (auto [x, y] : {std::pair{197, top + 22}, {200, top + 10}, {440, top + 30}}) {
      EXPECT_EQ(run.shot.at(x, y) & 0xFFFFFF,
                Composed({{&bg, 0, 0}, {&button, 190, top}, {&sheet, 190, top}}, x, y))
          << "button " << b << " at " << x << ", " << y;
    }
  }
  ExpectSameAsReference(run.shot, kTitleFrame.picture);
}

TEST_F(DemoGame, TheQuestionLightsTheAnswerUnderTheMouse) {
  const DemoRun run = Play("choice", kChoiceFrame.input, kChoiceFrame.frames);
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.shot.width, 640);
  const Picture bg = Art("bg/rooftop.png"), ren = Art("ch/ren_normal.png");
  const Picture plain = Art("sys/choice.png"), lit = Art("sys/choice_hover.png");
  const Picture sheet = Art("sys/sheet_choice.png");
  // The right ends of the two answers, over Ren: the first plain, the second (under the mouse)
  // lit.
  for (int y : {150, 164, 176}) {
    EXPECT_EQ(
        run.shot.at(540, y) & 0xFFFFFF,
        Composed({{&bg, 0, 0}, {&ren, 350, 80}, {&plain, 90, 140}, {&sheet, 90, 140}}, 540, y))
        << y;
    EXPECT_EQ(
        run.shot.at(540, y + 66) & 0xFFFFFF,
        Composed({{&bg, 0, 0}, {&ren, 350, 80}, {&lit, 90, 206}, {&sheet, 90, 206}}, 540, y + 66))
        << y + 66;
  }
  ExpectSameAsReference(run.shot, kChoiceFrame.picture);

  // The music has faded in and goes on: every second after the first two is far from silent.
  std::ifstream in(run.audio_path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u + 8u * 44100 * 4);
  const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + 44);
  for (int second = 2; second < 8; ++second) {
    int peak = 0;
    for (int i = second * 88200; i < (second + 1) * 88200; ++i) {
      peak = std::max(peak, std::abs(int(samples[i])));
    }
    EXPECT_GT(peak, 3000) << "second " << second;
  }
}

TEST_F(DemoGame, ALineInTheTextWindow) {
  const DemoRun run = Play("line", kLineFrame.input, kLineFrame.frames);
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.shot.width, 640);
  const Picture bg = Art("bg/rooftop.png"), panel = Art("sys/window.png");
  // The translucent panel where no text, name or character lies over it, and the sky.
  for (auto [x, y] : {std::pair{25, 460}, {30, 450}, {612, 455}, {300, 468}, {614, 350}}) {
    EXPECT_EQ(run.shot.at(x, y) & 0xFFFFFF, Composed({{&bg, 0, 0}, {&panel, 20, 340}}, x, y))
        << x << ", " << y;
  }
  for (auto [x, y] : {std::pair{10, 10}, {620, 60}, {300, 30}}) {
    EXPECT_EQ(run.shot.at(x, y) & 0xFFFFFF, Composed({{&bg, 0, 0}}, x, y)) << x << ", " << y;
  }
  ExpectSameAsReference(run.shot, kLineFrame.picture);
}

}  // namespace
}  // namespace corvane::demo
