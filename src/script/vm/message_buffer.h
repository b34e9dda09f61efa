// The process-wide message buffer: the text of the dialogue line being built by the message
// commands and one kind byte per character. A task closes a message with MESSAGEEND; other
// tasks read the finished text and kinds through system variables for the rest of the frame,
// and the buffer is cleared when the closing task runs next.
#pragma once
#include <cstdint>

namespace corvane::vm {

constexpr int32_t kMessageBufferSize = 8192;

// Kind bytes, one per character of the text; kMessageEndKind closes a message.
constexpr char kSingleByteKind = '1';
constexpr char kDoubleByteKind = '2';
constexpr char kMessageEndKind = 'E';

struct MessageBuffer {
  uint8_t ready = 0;                   // a message was closed and not yet cleared
  char text[kMessageBufferSize] = {};  // NUL-terminated
  char kinds[kMessageBufferSize] = {};
  int32_t text_length = 0;  // bytes of text
  int32_t kind_count = 0;   // bytes of kinds
  int32_t spare[2] = {};    // kept for the layout; only ever cleared
};

// The one buffer of the process.
MessageBuffer& Messages();

// Clears the ready flag and the four counters and zero-fills both buffers.
void ResetMessageBuffer();

// Installs the buffer's reset where the runner and the file commands call it, and clears the
// buffer. Called when the task tree is created.
void InstallMessageBuffer();

}  // namespace corvane::vm
