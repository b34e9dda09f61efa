#include "script/vm/message_commands.h"

#include <cstring>
#include <string>

#include "base/dbcs.h"
#include "base/safe_format.h"
#include "runtime/error_report.h"
#include "script/vm/argument_access.h"
#include "script/vm/evaluator.h"
#include "script/vm/execution_context.h"
#include "script/vm/message_buffer.h"
#include "script/vm/script_program.h"
#include "script/vm/task.h"

namespace corvane::vm {
namespace {

constexpr int kMessageEnd = 81, kMessageLiteral = 108, kMessageText = 112;

constexpr runtime::ErrorId kMessageTooLong = 102000;
constexpr runtime::ErrorId kTextPieceTooLong = 102030;

// Text limits: MESSAGETEXT keeps the text below 8190 bytes, MESSAGELITERAL below 8191; one
// piece of MESSAGETEXT is at most 1024 bytes.
constexpr int64_t kTextLimit = 8189;
constexpr int64_t kLiteralLimit = 8191;
constexpr int64_t kPieceLimit = 1024;
// Kind bytes never take the last byte, so the kinds stay NUL-terminated whatever the number of
// closed messages.
constexpr int64_t kKindLimit = kMessageBufferSize - 1;

constexpr int kTextArgument = 0;

// Appends kinds for the characters of bytes (the text bytes are already in place).
void AppendKinds(MessageBuffer& m, std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); i += CharLengthAt(bytes, i)) {
    m.kinds[m.kind_count++] = CharLengthAt(bytes, i) == 2 ? kDoubleByteKind : kSingleByteKind;
  }
}

int64_t CharacterCount(std::string_view bytes) {
  int64_t count = 0;
  for (size_t i = 0; i < bytes.size(); i += CharLengthAt(bytes, i)) ++count;
  return count;
}

// The text of a MESSAGETEXT value by its selector: an integer in decimal, a real with "%f", a
// string as it is; other selectors give nothing.
bool ValueText(const DeferredExpression& value, std::string* out) {
  if (!value.expr) return false;
  switch (value.selector) {
    case 1:
      *out = std::to_string(EvalIntegerIntArith(value.expr, value.length));
      return true;
    case 2:
      *out = SafeFormat("%f", {EvalRealRealArith(value.expr, value.length)});
      return true;
    case 3: {
      static char text[kStringCapacity];
      text[0] = '\0';
      uint32_t length = EvalTextIntArith(value.expr, value.length, text, sizeof text);
      out->assign(text, length);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool AppendMessageText(std::string_view text) {
  MessageBuffer& m = Messages();
  int64_t length = int64_t(text.size());
  if (m.text_length + length > kTextLimit || m.kind_count + CharacterCount(text) > kKindLimit) {
    runtime::ReportScriptError(kMessageTooLong);
    return false;
  }
  if (length > kPieceLimit) {
    runtime::ReportScriptError(kTextPieceTooLong);
    return false;
  }
  for (size_t i = 0; i < text.size();) {
    if (CharLengthAt(text, i) == 2) {
      m.text[m.text_length++] = text[i];
      m.text[m.text_length++] = text[i + 1];
      m.kinds[m.kind_count++] = kDoubleByteKind;
      i += 2;
      continue;
    }
    uint8_t b = uint8_t(text[i++]);
    m.text[m.text_length++] = (b < 32 || b > 126) ? ' ' : char(b);
    m.kinds[m.kind_count++] = kSingleByteKind;
  }
  m.text[m.text_length] = '\0';
  m.kinds[m.kind_count] = '\0';
  return true;
}

bool AppendMessageLiteral(std::string_view bytes) {
  MessageBuffer& m = Messages();
  int64_t n = int64_t(bytes.size());
  if (m.text_length + n >= kLiteralLimit || m.kind_count + CharacterCount(bytes) > kKindLimit) {
    runtime::ReportScriptError(kMessageTooLong);
    return false;
  }
  std::memcpy(m.text + m.text_length, bytes.data(), bytes.size());
  m.text_length += int32_t(n);
  m.text[m.text_length] = '\0';
  AppendKinds(m, bytes);
  m.kinds[m.kind_count] = '\0';
  return true;
}

int8_t CmdMessageText() {
  if (FetchArguments(kMessageText) != 0) return -1;
  std::string text;
  if (!ValueText(Deferred(Given(kTextArgument)), &text)) return 0;
  return AppendMessageText(text) ? 0 : -1;
}

int8_t CmdMessageLiteral() {
  if (FetchArguments(kMessageLiteral) != 0) return -1;
  // The compiler stores the text itself where the expression would be, without a terminator.
  DeferredExpression literal = Deferred(Given(kTextArgument));
  if (!literal.expr) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(literal.expr), literal.length);
  return AppendMessageLiteral(bytes) ? 0 : -1;
}

int8_t CmdMessageEnd() {
  const ExecutionContext& exec = Exec();
  ScriptTask* task = exec.running_task;
  // The message number and sub-number are two int32 in the first 8 bytes of the one record.
  int32_t numbers[2] = {0, 0};
  if (task->arg_counts[exec.current_pc] > 0) {
    std::memcpy(numbers, task->arg_records[exec.current_pc], sizeof numbers);
  }
  task->message_number = numbers[0];
  task->message_sub_number = numbers[1];
  MessageBuffer& m = Messages();
  m.ready = 1;
  if (m.kind_count < kKindLimit) {
    m.kinds[m.kind_count++] = kMessageEndKind;
    m.kinds[m.kind_count] = '\0';
  }
  task->message_reset_pending = 1;
  return 1;
}

}  // namespace corvane::vm
