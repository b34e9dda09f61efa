// The kind buffer gets one byte per closed message on top of one per character, so it can fill
// before the text does: appends are refused then instead of writing past it.
#include "script/vm/message_buffer.h"

#include <gtest/gtest.h>

#include "runtime/error_report.h"
#include "script/vm/execution_context.h"
#include "script/vm/message_commands.h"

namespace corvane::vm {
namespace {

class MessageBufferLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetErrorReporting();
    ResetMessageBuffer();
  }
  void TearDown() override {
    runtime::ResetErrorReporting();
    ResetExecutionContext();
    ResetMessageBuffer();
  }
};

TEST_F(MessageBufferLimits, AFullKindBufferRefusesMoreCharacters) {
  using Append = bool (*)(std::string_view);
  for (Append append : {Append(AppendMessageText), Append(AppendMessageLiteral)}) {
    runtime::ResetErrorReporting();
    MessageBuffer& m = Messages();
    m.kind_count = kMessageBufferSize - 2;  // room for one more kind and the terminator
    EXPECT_TRUE(append("a"));
    EXPECT_FALSE(append("b"));
    EXPECT_EQ(runtime::FirstError().id, 102000);
    EXPECT_EQ(m.kind_count, kMessageBufferSize - 1);
    EXPECT_EQ(m.kinds[kMessageBufferSize - 1], '\0');
    EXPECT_EQ(std::string(m.text), "a");
    ResetMessageBuffer();
  }
}

}  // namespace
}  // namespace corvane::vm
