// The message commands: the text and kinds they build in the message buffer, the numbers
// MESSAGEEND gives its task, the reset when that task runs again, and the overflow errors.
#include "runtime/diag.h"
#include "script/vm/message_buffer.h"
#include "taskcmds_support.h"

namespace corvane::taskcmds {
namespace {

using nlohmann::json;

constexpr char kBuildMessage[] = R"(
global int n = 42
global int numbers[2] = -1
*SYSTEM_START
MESSAGELITERAL "こんにちは\t"
MESSAGETEXT n
MESSAGETEXT 1.5
MESSAGETEXT "a\tbあ"
MESSAGEEND 40 2
TASKINFO NAME="SYSTEM" VAR=numbers[0] MESSAGENO=1
TASKINFO NAME="SYSTEM" VAR=numbers[1] MESSAGESUBNO=1
EXIT
)";

TEST(MessageCommands, BuildAClosedMessageWithOneKindPerCharacter) {
  GameRun run = RunMain(kBuildMessage, 1);  // the run stops while the message is still there
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  const vm::MessageBuffer& m = vm::Messages();
  // The literal keeps its tab; a value's control bytes become spaces.
  std::string text = Sjis("こんにちは") + "\t421.500000a b" + Sjis("あ");
  EXPECT_EQ(std::string(m.text), text);
  EXPECT_EQ(m.text_length, int32_t(text.size()));
  EXPECT_EQ(std::string(m.kinds), "22222111111111111112E");
  EXPECT_EQ(m.kind_count, 21);
  EXPECT_EQ(m.ready, 1);
}

TEST(MessageCommands, TheClosingTaskClearsTheBufferWhenItRunsNext) {
  GameRun run = RunMain(kBuildMessage);
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  EXPECT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.Var("1001"), json({40, 2}));
  const vm::MessageBuffer& m = vm::Messages();
  EXPECT_EQ(m.ready, 0);
  EXPECT_EQ(m.text_length, 0);
  EXPECT_EQ(m.kind_count, 0);
  EXPECT_EQ(m.text[0], '\0');
  EXPECT_EQ(m.kinds[0], '\0');
}

TEST(MessageCommands, OverflowErrors) {
  struct Case {
    const char* what;
    const char* body;  // t1024 holds 1024 bytes, t1021 1021 bytes
    int error;
  };
  const Case cases[] = {
      {"1024 bytes at once fit", "MESSAGETEXT t1024\n", 0},
      {"1025 bytes at once do not, even in an empty buffer", "MESSAGETEXT t1024 + \"a\"\n", 102030},
      {"the text may grow to 8189 bytes",
       "LOOP 7\n  MESSAGETEXT t1024\nLOOPEND\nMESSAGETEXT t1021\n", 0},
      {"one byte more is too long",
       "LOOP 7\n  MESSAGETEXT t1024\nLOOPEND\nMESSAGETEXT t1021\nMESSAGETEXT \"a\"\n", 102000},
      {"a literal may take it to 8190 bytes",
       "LOOP 7\n  MESSAGETEXT t1024\nLOOPEND\nMESSAGETEXT t1021\nMESSAGELITERAL \"a\"\n", 0},
      {"but not to 8191",
       "LOOP 7\n  MESSAGETEXT t1024\nLOOPEND\nMESSAGETEXT t1021\nMESSAGELITERAL \"ab\"\n", 102000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameRun run = RunMain(std::string(R"(
global str t1024
global str t1021
*SYSTEM_START
LOOP 1024
  t1024 += "a"
LOOPEND
LOOP 1021
  t1021 += "a"
LOOPEND
)") + c.body + "EXIT\n");
    ASSERT_TRUE(run.assembled) << run.assembler_error;
    EXPECT_EQ(run.ErrorId(), c.error) << run.ErrorText();
  }
}

}  // namespace
}  // namespace corvane::taskcmds
