/*
 * Checks the error-text catalogue against its callers: every id in kErrorArguments must exist with
 * a non-empty text whose printf conversions match the kinds callers pass, and no other id may
 * exist. ConversionSignature reduces a text to that list of kinds, or marks a conversion outside
 * its pattern with a leading "!". The last tests pin a few texts exactly and compare the catalogue
 * with the texts the engine builds in once loaded texts are cleared.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "runtime/diag.h"
#include "runtime/error_catalog.h"
#include "runtime/error_report.h"
#include "script/format/command_catalog.h"

namespace corvane::script {
namespace {

// Every error id the engine reports, with the arguments its callers pass: s a text, d a number.
const std::map<int32_t, std::string> kErrorArguments = {
    {100000, ""},    {100010, ""},     {100030, "ss"},     {100070, "s"},     {100080, "s"},
    {100090, "s"},   {100091, "s"},    {100092, "s"},      {100200, "s"},     {100210, ""},
    {100215, ""},    {100220, "s"},    {100230, "s"},      {100240, "ss"},    {100242, "s"},
    {100243, "ss"},  {100244, "ss"},  {100260, "ss"},   {100310, "sddsdd"}, {101000, "ssddd"}, {101010, "ssdd"},
    {101020, "ssd"}, {101030, "ssd"},  {101100, "d"},      {101110, ""},      {101140, ""},
    {101150, ""},    {101210, "ssdd"}, {101220, "ssd"},    {101230, "ss"},    {101240, "dd"},
    {101250, "ss"},  {101280, "ss"},   {101281, "ss"},     {101282, "ss"},    {101283, "ss"},
    {101284, "ss"},  {101291, "ss"},   {101292, "s"},      {101293, "ss"},    {101295, "ss"},
    {101296, "ss"},  {101297, "ss"},   {101298, "ss"},     {101300, "sss"},   {101310, ""},
    {101320, ""},    {101330, ""},     {101400, "ss"},     {101420, "s"},     {101450, "ss"},
    {101510, ""},    {101600, "ssd"},  {102000, ""},       {102030, ""},      {102040, ""},
    {102100, "sss"}, {102110, "ss"},   {102120, ""},       {102130, "ss"},    {102140, "ssds"},
    {102150, "ss"},  {102160, "ss"},   {102170, "ssd"},    {104010, "s"},     {104030, "s"},
    {104060, "s"},   {104100, "ss"},   {104110, ""},       {104111, ""},      {104120, "s"},
    {104130, "d"},   {104140, "d"},    {104150, "s"},      {105000, ""},      {105210, ""},
    {106010, "s"},   {107010, ""},     {107020, ""},       {108010, ""},      {108030, ""},
    {108040, ""},    {108050, ""},     {108070, ""},       {108080, ""},      {108090, ""},
    {108100, ""},    {108110, ""},     {108120, ""},       {108180, "s"},     {108200, ""},
    {108210, ""},    {108220, ""},     {108230, ""},       {110010, ""},      {110200, ""},
    {120010, ""},    {120020, ""},     {120110, ""},       {120120, ""},      {160010, ""},
    {900000, ""},    {900031, ""},     {900032, ""},       {900033, ""},      {900034, ""},
    {900035, ""},    {900036, ""},     {900090, "s"},      {104070, "ss"},    {900020, ""},
    {900030, ""},    {900040, "s"},    {900050, ""},       {900070, ""},      {901000, ""},
    {901020, ""},    {901030, ""},     {901040, "s"},
};

// The conversions of a text as a signature (s or d per conversion), or "!" plus the offending
// rest when a conversion is not one the safe formatter handles for the kinds callers pass.
std::string ConversionSignature(const std::string& text) {
  // A conversion is %% or optional flags, width digits, precision and I64, l or ll length, then
  // one of diuxXcsf in group 4; a * width, %n and %p fall outside.
  static const std::regex conversion("%(%|[-+ #0]*[0-9]*(\\.[0-9]+)?(I64|l|ll)?([diuxXcsf]))");
  std::string signature;
  for (size_t i = text.find('%'); i != std::string::npos; i = text.find('%', i)) {
    const std::string rest = text.substr(i);
    std::smatch m;
    // match_continuous makes the match start at this percent sign, so a bad conversion cannot be
    // passed over to a good one further on.
    if (!std::regex_search(rest, m, conversion, std::regex_constants::match_continuous)) {
      return "!" + rest;
    }
    // Group 4 is unmatched for %%, which adds nothing; s gives s and every other letter d, so "%s
    // %I64d %d %%" gives sdd.
    if (m[4].matched) signature += m[4].str() == "s" ? 's' : 'd';
    // Moving past the whole match keeps the second sign of %% from being read as a new conversion.
    i += m.length();
  }
  return signature;
}

TEST(ErrorTextCatalog, HasEveryIdWithTheArgumentsItsCallersPass) {
  std::map<int32_t, std::string> catalog;
  for (const runtime::ErrorTextEntry& e : runtime::ErrorTextCatalog()) {
    EXPECT_TRUE(catalog.emplace(e.id, e.text).second) << "duplicate id " << e.id;
    EXPECT_NE(std::string(e.text), "") << e.id;
  }
  for (const auto& [id, arguments] : kErrorArguments) {
    SCOPED_TRACE(id);
    auto found = catalog.find(id);
    // ASSERT stops the test at the first missing id instead of dereferencing the end iterator.
    ASSERT_NE(found, catalog.end());
    EXPECT_EQ(ConversionSignature(found->second), arguments) << found->second;
  }
  // With every expected id found, equal sizes leave no catalogue id without an entry in
  // kErrorArguments.
  EXPECT_EQ(catalog.size(), kErrorArguments.size()) << "an id without a known caller";
}

TEST(ErrorTextCatalog, RejectsUnsafeConversions) {
  EXPECT_EQ(ConversionSignature("%s %I64d %d %%"), "sdd");
  EXPECT_EQ(ConversionSignature("a %n b")[0], '!');
  EXPECT_EQ(ConversionSignature("%p")[0], '!');
  EXPECT_EQ(ConversionSignature("%*d")[0], '!');
}

TEST(ErrorTextCatalog, QuotedSystemTextsAreExact) {
  std::map<int32_t, std::string> catalog;
  for (const runtime::ErrorTextEntry& e : runtime::ErrorTextCatalog())
    catalog.emplace(e.id, e.text);
  EXPECT_EQ(catalog[100010], "メモリ不足です。");
  EXPECT_EQ(catalog[104060], "[%s]ファイルが\n存在しません。");
  EXPECT_EQ(catalog[104100],
            "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s");
  EXPECT_EQ(catalog[901040], "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。");
}

// Texts the engine builds in win over the error-text file; the file's default must say the same.
TEST(ErrorTextCatalog, AgreesWithTheBuiltInTexts) {
  // With the loaded texts cleared, ErrorTextFor gives a built-in text or its fallback; -1 is no
  // catalogue id, so its text is the fallback to compare against.
  runtime::SetErrorTexts({});
  const std::string fallback = runtime::ErrorTextFor(-1);
  int builtin = 0;
  for (const runtime::ErrorTextEntry& e : runtime::ErrorTextCatalog()) {
    const std::string engine = runtime::ErrorTextFor(e.id);
    // Ids answering with the fallback have no built-in text and are not compared.
    if (engine == fallback) continue;
    ++builtin;
    EXPECT_EQ(engine, Sjis(e.text)) << e.id;
  }
  // More than ten built-in texts must be found, so the comparison cannot pass by finding none.
  EXPECT_GT(builtin, 10);
}

}  // namespace
}  // namespace corvane::script
