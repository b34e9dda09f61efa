// The message buffer as scripts see it: the text (122) and the kind bytes (123) of the message
// being built or just closed. An assignment replaces a buffer's content but leaves its length
// and kind count alone, so the message commands go on appending where they were.
#include <cstring>
#include <string_view>

#include "script/vm/message_buffer.h"
#include "script/vm/system_variables_internal.h"

namespace corvane::vm::sysvars {
namespace {

constexpr int32_t kMessageText = 122, kMessageKinds = 123;

char* BufferOf(int32_t number) {
  MessageBuffer& messages = Messages();
  return number == kMessageText ? messages.text : messages.kinds;
}

// The buffers are NUL-terminated; a buffer that somehow lost its terminator ends at its size.
void ReadBuffer(int32_t number, int64_t, std::string* out) {
  const char* buffer = BufferOf(number);
  const void* end = std::memchr(buffer, '\0', kMessageBufferSize);
  out->assign(buffer, end ? static_cast<const char*>(end) - buffer : kMessageBufferSize);
}

SystemWriteResult WriteBuffer(int32_t number, int64_t, const SystemValue& value, int32_t) {
  char* buffer = BufferOf(number);
  const std::string_view text = CutAtCharacter(value.text, kMessageBufferSize - 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return SystemWriteResult::kDone;
}

}  // namespace

void BindMessages() {
  BindSystemTexts(kMessageText, kMessageKinds, ReadBuffer, WriteBuffer);
}

}  // namespace corvane::vm::sysvars
