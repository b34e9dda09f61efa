// The variable dump: user variables by number with arrays flat in element order, texts in
// UTF-8, and the first error.
#include "script/vm/variable_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/headless/headless_platform.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "script/vm/variables.h"
#include "support/quiet_headless.h"

namespace corvane::vm {
namespace {

class VariableDump : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime::ResetErrorReporting();
    ASSERT_TRUE(AllocateVariableTable(1010));
  }
  void TearDown() override {
    ResetVariableTable();
    runtime::ResetErrorReporting();
  }
  corvane::testing::QuietHeadless headless_;
};

TEST_F(VariableDump, UserVariablesAndTheFirstError) {
  int32_t grid[] = {2, 3};
  ASSERT_TRUE(DeclareVariable(998, VarType::kInteger, nullptr, 0, {7, 0, {}}));  // system: left out
  ASSERT_TRUE(DeclareVariable(1000, VarType::kInteger, nullptr, 0, {-5, 0, {}}));
  ASSERT_TRUE(DeclareVariable(1001, VarType::kInteger, grid, 2, {0, 0, {}}));
  std::string title = Sjis("タイトル～");
  ASSERT_TRUE(DeclareVariable(1002, VarType::kString, nullptr, 0, {0, 0, title}));
  ASSERT_TRUE(DeclareVariable(1009, VarType::kReal, nullptr, 0, {0, 1.5, {}}));
  for (int e = 0; e < 6; ++e) SetElementFromInteger(1001, e, e * 10);

  std::string path = std::string(CORVANE_BINARY_DIR) + "/variable_dump_test.json";
  EXPECT_EQ(nlohmann::json::parse(VariableDumpJson())["error"], nullptr);
  runtime::SetErrorTexts({{108010, Sjis("変数 [%s] がありません。")}});
  runtime::ReportSystemError(108010, true, {"x"});
  runtime::SetErrorTexts({});
  ASSERT_TRUE(WriteVariableDump(path));

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json dump = nlohmann::json::parse(text.str());
  nlohmann::json expected = {
      {"variables",
       {{"1000", -5}, {"1001", {0, 10, 20, 30, 40, 50}}, {"1002", "タイトル～"}, {"1009", 1.5}}},
      {"error", {{"id", 108010}, {"text", "変数 [x] がありません。"}}},
  };
  EXPECT_EQ(dump, expected);
  // Numbers in order, not sorted as texts.
  EXPECT_LT(text.str().find("\"1002\""), text.str().find("\"1009\""));
}

TEST_F(VariableDump, AnUnwritablePathFails) {
  EXPECT_FALSE(WriteVariableDump("/nonexistent-folder/dump.json"));
}

}  // namespace
}  // namespace corvane::vm
