// The system variables of a task started by a script: its task parameters, its name, and the
// count of tasks at the top of the task tree.
#include "e2e/e2e_support.h"

namespace corvane::e2e {
namespace {

using nlohmann::json;

TEST(TaskSystemVariableScripts, AStartedTaskSeesItsParametersAndName) {
  GameRun run = RunGame(R"(global int ti[4]
global real tr[2]
global str names[3]
global int top
*SYSTEM_START
TASKSTART NAME="worker" LABEL=*worker INT1=5 INT10=-2 REAL2=7
WAIT FRAME=2
top = sys_top_task_count
names[2] = sys_task_name
EXIT
*worker
ti[0] = task_int[1]
ti[1] = task_int[10]
ti[2] = task_int[11]
ti[3] = task_int[0]
tr[0] = task_real[2]
tr[1] = task_real[1]
names[0] = sys_task_name
names[1] = task_str[1]
WAIT FRAME=100
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.dump["variables"]["1000"], json({5, -2, 0, 0}));
  EXPECT_EQ(run.dump["variables"]["1001"], json({7.0, 0.0}));
  EXPECT_EQ(run.dump["variables"]["1002"], json({"worker", "", "SYSTEM"}));
  // The unnamed group, "SYSTEM" and the new top-level task.
  EXPECT_EQ(run.dump["variables"]["1003"], 3);
}

// The message being built is visible through the message variables until the task that closed
// it runs again.
TEST(TaskSystemVariableScripts, MessageVariablesShowTheBufferUntilItIsCleared) {
  GameRun run = RunGame(R"(global str name
global str seen[3]
*SYSTEM_START
name = "Al"
MESSAGELITERAL "こん"
MESSAGETEXT name
seen[0] = sys_message
seen[1] = sys_message_kinds
MESSAGEEND
seen[2] = sys_message + sys_message_kinds
EXIT
)");
  ASSERT_TRUE(run.assembled) << run.assembler_error;
  ASSERT_EQ(run.ErrorId(), 0) << run.ErrorText();
  EXPECT_EQ(run.dump["variables"]["1001"], json({"こんAl", "2211", ""}));
}

}  // namespace
}  // namespace corvane::e2e
