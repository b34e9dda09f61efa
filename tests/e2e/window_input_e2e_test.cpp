// Input and window commands end to end: scripts read the key table while scripted input events
// arrive frame by frame, and the window commands run on the headless windows.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "engine/scripted_input.h"
#include "runtime/diag.h"

namespace corvane::e2e {
namespace {

// Gathers what one run leaves behind: the run itself, plus what the headless platform recorded
// (the dialogs shown, window 0 and window 1, and whether the cursor was visible). The window
// records are copied out because the headless platform lives only inside RunWithInput.
struct InputRun {
  GameRun run;
  std::vector<std::string> dialogs;
  platform::HeadlessPlatform::GameWindowRecord main_window;
  platform::HeadlessPlatform::GameWindowRecord sub_window;
  bool cursor_visible = true;
};

// Assembles `source`, runs it with the scripted input `input` (the --input form) for at most
// max_frames frames.
InputRun RunWithInput(const std::string& source, const std::string& input,
                      int64_t max_frames = 60) {
  // If assembly fails, the result comes back with assembled false and the assembler's message, and
  // nothing is run. Otherwise the input text is parsed into the run options. A parse failure marks
  // the test failed but the run still goes ahead. The run has no instance locks and is capped at
  // max_frames, and everything is read from the headless platform before it goes out of scope.
  InputRun out;
  const std::string dir = FreshGameDirForThisTest();
  out.run.assembled = testing::AssembleProject(source, dir, &out.run.assembler_error);
  // Only assembled and assembler_error are filled on this path, so callers assert assembled before
  // reading variables.
  if (!out.run.assembled) return out;
  engine::RunOptions options;
  std::string problem;
  EXPECT_TRUE(engine::ParseScriptedInput(input, &options.scripted_input, &problem)) << problem;
  // Reset before the headless platform is built, so each call starts from the same engine state,
  // whatever the previous case left.
  ResetEngineState();
  corvane::testing::QuietHeadless headless;
  options.game_folder = dir;
  options.take_instance_locks = false;
  options.max_frames = max_frames;
  out.run.result = engine::RunProgram(headless, options);
  // The variable dump is taken after RunProgram returns, so it holds the values the script had
  // when the run ended (at EXIT, an error or the frame cap).
  out.run.dump = nlohmann::json::parse(vm::VariableDumpJson());
  out.dialogs = headless.dialogs();
  out.main_window = headless.game_window(0);
  out.sub_window = headless.game_window(1);
  out.cursor_visible = headless.cursor_visible();
  return out;
}

// A script that records `expression` once per frame for `frames` frames into a[], then ends.
std::string Recorder(const std::string& expression, int frames, const std::string& setup = "") {
  // The array starts as 99 in every slot, so a frame that never recorded shows as 99. The setup
  // text comes before the loop label and runs once. The first sample is taken before any WAIT. For
  // frames = 3, samples are taken at frames 0, 1 and 2, then the script exits.
  return "global int a[" + std::to_string(frames) + "] = 99\nglobal int i = 0\n*SYSTEM_START\n" +
         setup + "*again\na[i] = " + expression + "\ni += 1\nIF i < " + std::to_string(frames) +
         "\n  WAIT 1\n  GOTO *again\nIFEND\nEXIT\n";
}

// Globals are numbered from 1000 in declaration order, so 1000 is the recorder's a[] array.
std::vector<int64_t> Recorded(const InputRun& r) {
  return r.run.Var("1000").get<std::vector<int64_t>>();
}

// Each case samples one expression per frame. Index n of expected is frame n, and input lines are
// "frame event". A watched key reads -1, -2… while released and 1, 2… while held. Pad entries and
// unwatched keys start at 0. Coordinates are packed as x × 1000 + y.
TEST(KeyTableInput, CountersFollowTheScriptedEvents) {
  struct Case {
    const char* what;
    std::string expression;
    std::string input;
    std::vector<int64_t> expected;
  } cases[] = {
      {"a key held for three frames, then released",
       "sys_key_counter[65]",
       "1 key down 65\n4 key up 0x41\n",
       {-1, 1, 2, 3, -1, -2, -3}},
      {"any watched key (index 0)", "@147", "2 key down 13\n3 key up 13\n", {-1, -2, 1, -1, -2}},
      {"a key outside the watched list is not counted",
       "sys_key_counter[10]",
       "1 key down 10\n",
       {0, 0, 0}},
      {"losing the focus releases held keys",
       "sys_key_counter[32]",
       "1 key down 32\n3 focus out\n5 focus in\n",
       {-1, 1, 2, -1, -2, 1}},
      {"the wheel turned up presses index 5 for one frame",
       "sys_key_counter[5]",
       "2 mouse wheel 1\n",
       {-1, -2, 1, -1}},
      {"the wheel turned down presses index 6",
       "sys_key_counter[6]",
       "1 mouse wheel -3\n",
       {-1, 1, -1}},
      {"moving the mouse presses index 7",
       "sys_key_counter[7]",
       "1 mouse move 10 10\n2 mouse move 11 10\n",
       {-1, 1, 2, -1}},
      {"the last key",
       "sys_last_key",
       "1 key down 0x26\n2 key up 38\n3 key down 40\n",
       {0, 38, 38, 40}},
      {"the last mouse button",
       "sys_last_button",
       "1 mouse down right\n2 mouse up right\n3 mouse down middle\n",
       {0, 2, 2, 4}},
      {"the mouse in design coordinates",
       "sys_mouse_x * 1000 + sys_mouse_y",
       "1 mouse move 639 479\n2 mouse move 5 7\n",
       {0, 639479, 5007}},
      {"a pad button counts in the joystick table",
       "@280[2 * 32 + 3]",
       "1 pad 2 button 3 down\n3 pad 2 button 3 up\n",
       {0, 1, 2, -1}},
      {"a pad's press count",
       "@414[2 * 32 + 3]",
       "1 pad 2 button 3 down\n2 pad 2 button 3 up\n3 pad 2 button 3 down\n",
       {0, 1, 1, 2}},
      {"an axis slightly off centre reads as pressed", "@279[4]", "1 pad 4 axis 0 1\n", {0, 1, 2}},
      {"the opposite direction of that axis reads released",
       "@278[4]",
       "1 pad 4 axis 0 1\n",
       {0, -1, -2}},
      {"a pad's y axis up", "@276[0]", "1 pad 0 axis 1 -32768\n2 pad 0 axis 1 0\n", {0, 1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputRun r =
        RunWithInput(Recorder(c.expression, static_cast<int>(c.expected.size())), c.input);
    // The run's error is checked before the samples, so a script error shows its own text instead
    // of a run of 99s.
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
    EXPECT_EQ(Recorded(r), c.expected);
  }
}

// A press that starts inside goes on outside; one that starts outside is not seen. Full screen
// puts bars beside the 640 x 480 picture on the 1920 x 1080 desktop (a 1440 x 1080 buffer at
// 240, 0; the bars are 106 design pixels wide), so a point just left of the picture is outside
// but not far outside.
TEST(KeyTableInput, MouseButtonsOutsideThePicture) {
  // The scale is 1080 / 480 = 2.25, so the 240-pixel bars are 240 / 2.25 ≈ 106.7, which makes 106
  // design pixels. That puts -50 on the bars and -107 beyond them. sys_key_counter[1] follows the
  // left button. In the drag case the press at frame 2 counts 1, 2, 3 through the move to -400,
  // and the release at frame 5 gives -1.
  struct Case {
    const char* what;
    std::string input;
    std::vector<int64_t> expected;
  } cases[] = {
      {"a press inside continues when dragged far outside",
       "1 mouse move 100 100\n2 mouse down left\n3 mouse move -400 100\n5 mouse up left\n",
       {-1, -2, 1, 2, 3, -1}},
      {"a press far outside is ignored",
       "1 mouse move -400 100\n2 mouse down left\n",
       {-1, -2, -3, -4}},
      {"a press on the bars (outside, not far outside) counts",
       "1 mouse move -50 100\n2 mouse down left\n",
       {-1, -2, 1, 2}},
      {"a press just beyond the bars is ignored",
       "1 mouse move -107 100\n2 mouse down left\n",
       {-1, -2, -3, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputRun r =
        RunWithInput(Recorder("sys_key_counter[1]", static_cast<int>(c.expected.size()),
                              "SCREEN 0 FULLSCREEN=1\n"),
                     c.input);
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
    EXPECT_EQ(Recorded(r), c.expected);
  }
}

// Points on the bars map to design coordinates outside the picture without clamping: screen x -50
// reads as -50. The packing uses 10000 so a negative x still packs into one number.
TEST(KeyTableInput, MousePositionMapsThroughTheLetterbox) {
  const InputRun r =
      RunWithInput(Recorder("sys_mouse_x * 10000 + sys_mouse_y", 3, "SCREEN 0 FULLSCREEN=1\n"),
                   "1 mouse move -50 479\n2 mouse move 320 0\n");
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(Recorded(r), (std::vector<int64_t>{0, -50 * 10000 + 479, 320 * 10000}));
}

// A part switched off freezes its counters at their current value instead of letting them count
// down. For example, -101 is -1 × 100 + -1: both keyboard counters stay at -1.
TEST(KeyTableInput, InputModeSwitchesPartsOff) {
  struct Case {
    const char* what;
    std::string setup;
    std::string expression;
    std::string input;
    std::vector<int64_t> expected;
  } cases[] = {
      {"keyboard watching off freezes the keyboard counters",
       "INPUTMODE KEYBOARD=0\n",
       "sys_key_counter[65] * 100 + @147",
       "1 key down 65\n",
       {-101, -101, -101}},
      {"mouse input off freezes the mouse entries",
       "INPUTMODE MOUSE=0\n",
       "sys_key_counter[1]",
       "1 mouse down left\n",
       {-1, -1, -1}},
      {"joystick polling off freezes the pads",
       "INPUTMODE JOYSTICK=0\n",
       "@280[0]",
       "1 pad 0 button 0 down\n",
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputRun r =
        RunWithInput(Recorder(c.expression, static_cast<int>(c.expected.size()), c.setup), c.input);
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(Recorded(r), c.expected);
  }
  // An empty input and only two frames are needed here, since only the cursor state after
  // INPUTMODE MOUSE=0 is checked.
  const InputRun hidden = RunWithInput(Recorder("0", 2, "INPUTMODE MOUSE=0\n"), "");
  EXPECT_FALSE(hidden.cursor_visible);
}

TEST(KeyTableInput, ScriptsRestartAndClearHeldCounters) {
  // Held from frame 1: at frame 3 the script restarts the count (1), then it counts on; -5 while
  // held stores 0.
  const std::string script =
      "global int a[6] = 99\nglobal int i = 0\n*SYSTEM_START\n*again\n"
      "IF i == 3\n  sys_key_counter[65] = 1\nIFEND\n"
      "IF i == 5\n  sys_key_counter[65] = -5\nIFEND\n"
      "a[i] = sys_key_counter[65]\ni += 1\nIF i < 6\n  WAIT 1\n  GOTO *again\nIFEND\nEXIT\n";
  const InputRun r = RunWithInput(script, "1 key down 65\n");
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  // The writes come before the read in the same frame, so the values at i = 3 and i = 5 are what
  // the script wrote, not what the input produced.
  EXPECT_EQ(Recorded(r), (std::vector<int64_t>{-1, 1, 2, 1, 2, 0}));
}

// Each body runs right after the start label, with a WAIT so the run does not end before the
// command's effect is reached.
TEST(WindowCommands, ErrorsOfTheWindowCommands) {
  const ErrorCase cases[] = {
      {"a new window needs a title", "SCREEN 2 WIDTH=100 HEIGHT=100\n", 101320, "title"},
      {"window 0 cannot go behind itself", "SCREEN 0 ZORDER=3\n", 101310, "main window"},
      {"window 0 cannot close alone", "SCREEN 0 CLOSEMODE=3\n", 101310, "main window"},
      {"window 0 cannot be hidden", "WINDOWSHOW 0\n", 101330, "hidden"},
      {"an unknown layer set", "SCREEN 0 LAYER=\"nosuch\"\n", 101250, "nosuch"},
      {"menus in windows come later", "SCREEN 0 MENU=\"m\"\n", 900090, "SCREEN"},
      {"window shapes come later", "SCREEN 0 SHAPE=\"s\"\n", 900090, "SCREEN"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const GameRun run = RunGame(std::string("*SYSTEM_START\n") + c.body + "WAIT 1\nEXIT\n", 5);
    ExpectStoppedWith(run, c);
  }
}

// v is global 1000 and t is 1001. Where one WINDOWINFO names two selectors, only the one looked
// for first is stored.
TEST(WindowCommands, SubWindowsAndTheirQueries) {
  const std::string script =
      "global int v[12] = 99\nglobal str t = \"\"\n*SYSTEM_START\n"
      "WINDOWINFO 1 VAR=v[0] EXIST=1\n"
      "SCREEN 1 TITLE=\"sub\" WIDTH=200 HEIGHT=100 X=30 Y=40 ZORDER=3 ALPHA=300\n"
      "WINDOWINFO 1 VAR=v[1] EXIST=1\n"
      "WINDOWINFO 1 VAR=v[2] ALPHA=1 WIDTH=1\n"    // ALPHA is looked for before WIDTH
      "WINDOWINFO 1 VAR=v[3] CLIENTWIDTH=1 X=1\n"  // X before CLIENTWIDTH
      "WINDOWINFO 1 VAR=v[4] HEIGHT=1\n"
      "WINDOWINFO 1 VAR=t TITLE=1\n"
      "WINDOWINFO 1 VAR=v[5] VISIBLE=1\n"
      "WINDOWSHOW 1\n"
      "WINDOWINFO 1 VAR=v[6] VISIBLE=1\n"
      "WINDOWINFO 0 VAR=v[7] MONITOR=1 FULLSCREEN=1\n"  // 15 is looked for before 14
      "SCREEN 0 FULLSCREEN=1\n"
      "WINDOWINFO 0 VAR=v[8] MONITOR=1 FULLSCREEN=1\n"
      "WINDOWINFO 0 VAR=v[9] CLIENTWIDTH=1\n"
      "SCREEN 0 FULLSCREEN=0\n"
      "WINDOWINFO 0 VAR=v[10] CLIENTWIDTH=1\n"
      "WINDOWINFO 3 VAR=v[11] EXIST=1\n"
      "EXIT\n";
  const InputRun r = RunWithInput(script, "");
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  // Reading the list in order: 0 means window 1 did not exist yet, and 255 is ALPHA=300 clamped.
  // VISIBLE reads 1 after SCREEN and 0 after WINDOWSHOW 1 with no other argument. The full-screen
  // client width is the 1920 desktop, and it falls back to 640 when windowed. Window 3 never
  // existed, so it reads 0.
  EXPECT_EQ(r.run.Var("1000").get<std::vector<int64_t>>(),
            (std::vector<int64_t>{0, 1, 255, 30, 100, 1, 0, 0, 1, 1920, 640, 0}));
  EXPECT_EQ(r.run.Var("1001"), "sub");
  EXPECT_EQ(r.sub_window.position.x, 30);
  EXPECT_EQ(r.sub_window.alpha, 255);
  EXPECT_EQ(r.sub_window.z_order, platform::ZOrder::kBehindMain);
  // The headless record agrees with the queries: window 1 stayed hidden after WINDOWSHOW 1, and
  // ZORDER=3 became behind-main.
  EXPECT_FALSE(r.sub_window.visible);
}

// Globals: frames is 1000 and request is 1001. A case with empty setup runs with the close mode
// left as it was, and the mode 1 case relies on that. In that case the headless dialog answers No.
TEST(WindowCommands, CloseModes) {
  struct Case {
    const char* what;
    std::string setup;
    std::string input;
    int64_t frames_counted;  // frames the script saw before the run ended (or all 8)
    int64_t close_request;
    bool asked;
  } cases[] = {
      {"mode 0 tells the script", "SCREEN 0 CLOSEMODE=0\n", "2 close\n", 8, 1, false},
      {"mode 1 asks, and No keeps the game running", "", "2 close\n", 8, 0, true},
      {"mode 2 ends the run", "SCREEN 0 CLOSEMODE=2\n", "2 close\n", 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = "global int frames = 0\nglobal int request = 0\n*SYSTEM_START\n" +
                               c.setup +
                               "*again\nframes += 1\nrequest = sys_close_request\n"
                               "IF frames < 8\n  WAIT 1\n  GOTO *again\nIFEND\nEXIT\n";
    // The cap of 20 frames is above the 8 the script needs, so a run that goes on after the close
    // still reaches EXIT by itself.
    const InputRun r = RunWithInput(script, c.input, 20);
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(r.run.Var("1000"), c.frames_counted);
    EXPECT_EQ(r.run.Var("1001"), c.close_request);
    bool asked = false;
    for (const std::string& d : r.dialogs) {
      // The quit prompt counts as asked if any recorded dialog contains it, whatever else the
      // dialog says.
      asked = asked || d.find(Sjis("終了します。よろしいですか？")) != std::string::npos;
    }
    EXPECT_EQ(asked, c.asked);
  }
}

// Design size checks: WIDTH=0 is not an error and leaves the width at 640. A width of 9000 stops
// the run with error 100010 at the SCREENMODE line, before the WAIT.
TEST(ScreenMode, DesignSizeAndBufferLimit) {
  const InputRun ok = RunWithInput(
      "global int w = 0\n*SYSTEM_START\nSCREENMODE WIDTH=800 HEIGHT=600\n"
      "WINDOWINFO 0 VAR=w WIDTH=1\nEXIT\n",
      "");
  EXPECT_EQ(ok.run.ErrorId(), 0) << ok.run.ErrorText();
  EXPECT_EQ(ok.run.Var("1000"), 800);
  const InputRun zero = RunWithInput(
      "global int w = 0\n*SYSTEM_START\nSCREENMODE WIDTH=0 HEIGHT=600\n"
      "WINDOWINFO 0 VAR=w WIDTH=1\nEXIT\n",
      "");
  EXPECT_EQ(zero.run.ErrorId(), 0) << zero.run.ErrorText();
  EXPECT_EQ(zero.run.Var("1000"), 640);
  const InputRun wide =
      RunWithInput("*SYSTEM_START\nSCREENMODE WIDTH=9000 HEIGHT=10\nWAIT 1\nEXIT\n", "");
  EXPECT_EQ(wide.run.ErrorId(), 100010);
}

}  // namespace
}  // namespace corvane::e2e

namespace corvane::e2e {
namespace {

// A game that does not run while inactive waits when the focus goes; scripted input goes on
// meanwhile, and a run whose input has nothing left to wake the game ends instead of hanging.
TEST(KeyTableInput, FocusOutPausesAGameThatDoesNotRunInactive) {
  // The script sets RUNINACTIVE=0 itself, so the pause comes only from the scripted focus events.
  const std::string script =
      "global int frames = 0\n*SYSTEM_START\nSCREENMODE RUNINACTIVE=0\n*again\nframes += 1\n"
      "IF frames < 6\n  WAIT 1\n  GOTO *again\nIFEND\nEXIT\n";
  const InputRun resumed = RunWithInput(script, "2 focus out\n4 focus in\n");
  EXPECT_EQ(resumed.run.ErrorId(), 0) << resumed.run.ErrorText();
  EXPECT_EQ(resumed.run.Var("1000"), 6);
  // With no focus-in left in the input, nothing can resume the script. The run must still end
  // normally, having counted fewer than the 6 frames.
  const InputRun stuck = RunWithInput(script, "2 focus out\n");
  EXPECT_EQ(stuck.run.result.end, engine::RunEnd::kNormal);
  EXPECT_LT(stuck.run.Var("1000").get<int64_t>(), 6);
}

}  // namespace
}  // namespace corvane::e2e

namespace corvane::e2e {
namespace {

// CGINFO's window selectors without a point read under the window's mouse position (design
// coordinates of window 0). A missing image is one transparent grey pixel at 0, 0.
TEST(KeyTableInput, LayerQueriesUseTheMousePosition) {
  // The first CGINFO runs at frame 0, before any mouse move, with the mouse at 0, 0, which is on
  // the layer's one pixel. After the WAIT the mouse is at 5, 5, off that 1 × 1 layer, which reads
  // -1.
  const InputRun r = RunWithInput(
      "global int p[2] = 99\n*SYSTEM_START\nCG NAME=\"m\" IMAGE=\"\" ORDER=1\n"
      "CGINFO NAME=\"m\" RESULT=p[0] WINDOWPIXEL=1\nWAIT 1\n"
      "CGINFO NAME=\"m\" RESULT=p[1] WINDOWPIXEL=1\nEXIT\n",
      "1 mouse move 5 5\n");
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  EXPECT_EQ(Recorded(r), (std::vector<int64_t>{0x00808080, -1}));
}

// A left press on a non-black pixel of window 0's click-mask layer starts a window drag; the
// mask is read through the layer's own position, and a press elsewhere or a held button starts
// none.
TEST(ClickMask, APressOnTheMaskDragsTheWindow) {
  // The 20 × 10 layer sits at 100, 50. FILL whitens its columns 0 to 9 and leaves columns 10 to 19
  // black. So screen 105, 55 reads layer pixel 5, 5 (white), 115, 55 reads 15, 5 (black), and 109,
  // 59 reads the last white pixel, 9, 9. WAIT 10 keeps the run going past every scripted event.
  const std::string script =
      "*SYSTEM_START\n"
      "CG NAME=\"m\" IMAGE=\"\" WIDTH=20 HEIGHT=10 X=100 Y=50 ORDER=1\n"
      "CGEFFECT NAME=\"m\" FILL=1 LEVEL=0xFFFFFF LEFT=0 TOP=0 RIGHT=10 BOTTOM=10\n"
      "SCREEN 0 CLICKMASK=\"m\"\n"
      "WAIT 10\nEXIT\n";
  struct Case {
    const char* what;
    const char* input;
    int drags;
  } cases[] = {
      {"on the white half", "1 mouse move 105 55\n2 mouse down left\n3 mouse up left\n", 1},
      {"the mask's top-left pixel", "1 mouse move 100 50\n2 mouse down left\n3 mouse up left\n", 1},
      {"next to it", "1 mouse move 101 51\n2 mouse down left\n3 mouse up left\n", 1},
      {"on the black half", "1 mouse move 115 55\n2 mouse down left\n3 mouse up left\n", 0},
      {"outside the mask layer", "1 mouse move 5 5\n2 mouse down left\n3 mouse up left\n", 0},
      {"a held button starts one drag", "1 mouse move 109 59\n2 mouse down left\n7 mouse up left\n",
       1},
      {"two presses",
       "1 mouse move 100 50\n2 mouse down left\n3 mouse up left\n4 mouse down left\n", 2},
  };
  // drags counts drags started on window 0. A button held from frame 2 to 7 still starts only one,
  // while a second down after an up starts another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputRun r = RunWithInput(script, c.input);
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
    EXPECT_EQ(r.main_window.drags, c.drags);
  }
  // Without a mask no press drags.
  const InputRun plain =
      RunWithInput("*SYSTEM_START\nWAIT 5\nEXIT\n", "1 mouse move 105 55\n2 mouse down left\n");
  // The same move and press as the white-half case, without CLICKMASK, to show the drag comes from
  // the mask.
  EXPECT_EQ(plain.main_window.drags, 0);
}

}  // namespace
}  // namespace corvane::e2e
