/*
 * Holds one function-local static message buffer and installs its reset, which overwrites the
 * buffer with a default-constructed, zero-filled one.
 */
#include "script/vm/message_buffer.h"

#include "script/vm/dispatch.h"

namespace corvane::vm {

MessageBuffer& Messages() {
  static MessageBuffer buffer;
  return buffer;
}

void ResetMessageBuffer() {
  Messages() = MessageBuffer{};
}

void InstallMessageBuffer() {
  SetMessageBufferReset(ResetMessageBuffer);
  ResetMessageBuffer();
}

}  // namespace corvane::vm
