// The task commands: scripts start, change, end and inspect their own tasks, and read the script
// list.
#pragma once
#include <cstdint>

namespace corvane::vm {

int8_t CmdTaskStart();   // TASKSTART: create, restart or modify a task
int8_t CmdTaskEnd();     // TASKEND: end a task
int8_t CmdTaskInfo();    // TASKINFO: one fact about a task into a variable
int8_t CmdScriptInfo();  // SCRIPTINFO: one fact about the script list into a variable

}  // namespace corvane::vm
