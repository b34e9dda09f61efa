// What start-up and the frame step ask of the script system.
#pragma once

namespace corvane::vm {

// Creates the task tree: a root with a group of empty name and the task "SYSTEM". 0 or -1.
int CreateTaskTree();

// Points the task "SYSTEM" at the label "SYSTEM_START" (loading its script). 0 or -1.
int StartSystemTask();

// Runs the frame passes over the task tree. Returns true when the program is to quit.
bool RunFramePasses();

// Frees the task tree and every task.
void DestroyTaskTree();

}  // namespace corvane::vm
