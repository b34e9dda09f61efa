// The fixture of the image tests: a quiet headless platform that records message boxes, error
// reporting reset around each test, and one target to decode into.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_loader.h"
#include "image/pixel_buffer.h"
#include "image_fixtures.h"
#include "runtime/error_report.h"
#include "script/vm/execution_context.h"
#include "support/quiet_headless.h"

namespace corvane::image::testing {

// A file that must be refused: the error id it reports first (0: none) and the message box it
// shows ("" for none), the message in code page 932.
struct RefusalCase {
  const char* what;
  Bytes file;
  int error_id;
  std::string message;
};

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override { Forget(); }

  void Forget() {
    runtime::ResetErrorReporting();
    vm::ResetExecutionContext();
    platform_.ClearDialogs();
  }

  int Decode(uint8_t file_type, const Bytes& file) {
    target_ = ImageTarget{0, 0, &buffer_, false};
    return DecodeImage(file_type, file, "pic", target_);
  }

  // The id of the first error reported, 0 when none was.
  int ErrorId() const { return runtime::AnyErrorReported() ? runtime::FirstError().id : 0; }

  // The texts of the message boxes shown (those with the empty caption; error dialogs have one).
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const std::string& dialog : platform_.dialogs()) {
      if (!dialog.empty() && dialog[0] == '\n') texts.push_back(dialog.substr(1));
    }
    return texts;
  }

  Picture Decoded() const { return PictureOf(buffer_); }

  // Decodes every case as file_type and checks that each fails with its error and message.
  void ExpectRefusals(uint8_t file_type, const std::vector<RefusalCase>& cases) {
    for (const RefusalCase& c : cases) {
      SCOPED_TRACE(c.what);
      Forget();
      EXPECT_EQ(Decode(file_type, c.file), -1);
      EXPECT_EQ(ErrorId(), c.error_id);
      std::vector<std::string> expected;
      if (!c.message.empty()) expected.push_back(c.message);
      EXPECT_EQ(Messages(), expected);
    }
    Forget();
  }

  corvane::testing::QuietHeadless platform_;
  PixelBuffer buffer_;
  ImageTarget target_{0, 0, &buffer_, false};
};

}  // namespace corvane::image::testing
