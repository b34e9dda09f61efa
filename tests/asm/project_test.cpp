// The project file: settings applied, mistakes named with their line.
#include "asm/project.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane::assembler {
namespace {

// Shows how each kind of value is read. The quoted title keeps its inner spaces. yes, on and 0 are
// read as booleans. Extensions may be written in any case, with a leading dot, or as a number. The
// scripts keep the order they are written in.
TEST(ProjectFile, AppliesEverySetting) {
  ProjectSettings s;
  std::string error;
  ASSERT_TRUE(
      ParseProjectFile("# comment\n"
                       "title = \"  Spaced  \"\n"
                       "width = 0\nheight = 0\n"
                       "game_thread = yes\ndeveloper_mode = on\nshow_window = 0\n"
                       "image_order = webp, .PNG, 3\n"
                       "sound_order = wav\n"
                       "title_word = moor\n"
                       "build_value = 4294967295\n"
                       "scripts = b.qvs, a.qvs\n",
                       "project.qvp", &s, &error))
      << error;
  EXPECT_EQ(s.title, "  Spaced  ");
  EXPECT_EQ(s.screen_width, 0);
  EXPECT_TRUE(s.game_thread);
  EXPECT_TRUE(s.developer_mode);
  EXPECT_FALSE(s.show_window_after_first_frame);
  // Slots after the given extensions stay zero: three entries fill only the first three of the
  // eight.
  const uint8_t images[8] = {6, 1, 3, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(s.image_extension_order, images, 8));
  EXPECT_EQ(s.sound_extension_order[0], 2);
  EXPECT_EQ(s.sound_extension_order[1], 0);
  EXPECT_EQ(s.title_word, "moor");
  // 4294967295 is the largest unsigned 32-bit value, so build_value must take the full unsigned
  // 32-bit range without overflow.
  EXPECT_EQ(s.build_value, 4294967295u);
  EXPECT_EQ(s.scripts, (std::vector<std::string>{"b.qvs", "a.qvs"}));
}

// Each case parses into a fresh ProjectSettings and its own error string, so one case cannot leave
// state for the next. The message must name the file name passed in and the line counted from 1,
// including blank lines, as the height case shows.
TEST(ProjectFile, NamesTheLineAtFault) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"title = x\ncolour = red", "project.qvp:2: unknown setting colour"},
      {"width = 9000", "project.qvp:1: width must be a number from 0 to 8192"},
      {"\nheight = tall", "project.qvp:2: height must be a number"},
      {"game_thread = 2", "project.qvp:1: game_thread must be 0 or 1"},
      {"image_order = png, tiff", "project.qvp:1: unknown extension tiff"},
      {"sound_order = ogg, wav, ogg, wav, ogg", "project.qvp:1: at most 4 extensions"},
      {"just words", "project.qvp:1: expected 'key = value'"},
      {"title_word =", "project.qvp:1: title_word must not be empty"},
  };
  for (const auto& c : cases) {
    ProjectSettings s;
    std::string error;
    EXPECT_FALSE(ParseProjectFile(c.text, "project.qvp", &s, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace corvane::assembler
