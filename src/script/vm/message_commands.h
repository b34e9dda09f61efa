// The message commands: a task builds a line of dialogue in the process-wide message buffer and
// closes it, yielding so that other tasks can read it for the rest of the frame.
#pragma once
#include <cstdint>
#include <string_view>

namespace corvane::vm {

int8_t CmdMessageText();     // MESSAGETEXT: append a value as text
int8_t CmdMessageLiteral();  // MESSAGELITERAL: append the instruction's literal text as stored
int8_t CmdMessageEnd();      // MESSAGEEND: close the message and yield

// The appends behind the commands. False after reporting 102000 (the buffer would overflow) or,
// for AppendMessageText, 102030 (more than 1024 bytes at once); the buffer is then unchanged.
// AppendMessageText replaces control and non-ASCII single bytes by spaces; AppendMessageLiteral
// copies the bytes unchanged.
bool AppendMessageText(std::string_view text);
bool AppendMessageLiteral(std::string_view bytes);

}  // namespace corvane::vm
