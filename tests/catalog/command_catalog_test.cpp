/*
 * Cross-checks the command catalogue returned by CommandCatalog against hand-written tables: the
 * name bound to each of the 121 slots, the enum in kCommandIds, and spot values of argument ids,
 * kinds and check codes. Each CommandEntry carries its number, name and args, and each
 * ArgumentEntry records its id, keyword, value_kind and check_code, with args expected to be
 * indexed by argument id. The last test covers the lookups FindCommandNumber and FindArgument,
 * which match in either case, and the range text of CheckCodeRange.
 */
#include "script/format/command_catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>

#include "script/format/command_ids.h"

namespace corvane::script {
namespace {

// Command names by slot, written out independently of the catalogue so a slip in either shows.
const std::map<int, std::string> kBoundNames = {
    {0, "NOP"},
    {1, "CG"},
    {2, "CGEFFECT"},
    {3, "CGDEL"},
    {4, "CGINFO"},
    {5, "CLIPSET"},
    {6, "CLIPGET"},
    {7, "FILEREAD"},
    {8, "FILEINFO"},
    {9, "NOP9"},
    {10, "INPUTBOX"},
    {11, "ELSEIF"},
    {12, "EMOTE"},
    {13, "EXIT"},
    {14, "ERRORMODE"},
    {15, "ARGSONLY15"},
    {20, "FILE"},
    {21, "FILELIST"},
    {22, "WINCTRL"},
    {23, "WINCTRLDEL"},
    {24, "WINCTRLSET"},
    {25, "DIMREAL"},
    {26, "FONT"},
    {27, "FONTINFO"},
    {28, "FRAMERATE"},
    {42, "GOTO"},
    {43, "GOSUB"},
    {44, "IF"},
    {45, "BRANCHEND"},
    {46, "BLOCKBREAK"},
    {47, "BLOCKCONTINUE"},
    {48, "IFEND"},
    {49, "INPUTMODE"},
    {50, "DIMINT"},
    {51, "PASS"},
    {52, "LABELCHECK"},
    {53, "LET"},
    {54, "LOAD"},
    {55, "LOOP"},
    {56, "LOOPBREAK"},
    {57, "LOOPCONTINUE"},
    {58, "LOOPEND"},
    {60, "MATH"},
    {61, "CURVE"},
    {62, "MENUITEM"},
    {63, "MENU"},
    {64, "MENUDEL"},
    {65, "MENUINFO"},
    {66, "ARGSONLY66"},
    {67, "ARGSONLY67"},
    {68, "ARGSONLY68"},
    {69, "CURSOR"},
    {70, "MOVIE"},
    {71, "MOVIESTOP"},
    {72, "MOVIEINFO"},
    {73, "MOVIELAYER"},
    {74, "MOVIELAYERSTOP"},
    {75, "MOVIELAYERINFO"},
    {76, "ARGSONLY76"},
    {77, "NOP77"},
    {78, "REGISTRY"},
    {79, "RETURN"},
    {80, "NOP80"},
    {81, "MESSAGEEND"},
    {82, "NOP82"},
    {83, "NOP83"},
    {84, "NOP84"},
    {86, "SAVE"},
    {87, "SAVEBUFCLEAR"},
    {88, "ARGSONLY88"},
    {89, "SOUND"},
    {90, "SOUNDDEL"},
    {91, "SOUNDINFO"},
    {92, "DIMSTR"},
    {93, "SCREENMODE"},
    {94, "SCRIPTINFO"},
    {95, "TASKSTART"},
    {96, "TASKEND"},
    {97, "TASKINFO"},
    {98, "FILECACHE"},
    {99, "ARGSONLY99"},
    {100, "TRAYICON"},
    {101, "ARGSONLY101"},
    {102, "VAROP"},
    {103, "VARINFO"},
    {104, "WAIT"},
    {105, "SCREEN"},
    {106, "WINDOWSHOW"},
    {107, "WINDOWINFO"},
    {108, "MESSAGELITERAL"},
    {109, "CGFRAMESET"},
    {110, "CGFRAMESETDEL"},
    {111, "CGFRAMESETINFO"},
    {112, "MESSAGETEXT"},
    {116, "DEBUG"},
};

TEST(CommandCatalog, NamesMatchTheCommandTable) {
  const auto& catalog = CommandCatalog();
  // Of 121 slots, 26 are unbound, so the table must list 95 names; a dropped line shows here
  // before the per-slot loop.
  EXPECT_EQ(kBoundNames.size(), 121u - 26u);  // 26 unbound slots
  for (int n = 0; n < 121; ++n) {
    SCOPED_TRACE(n);
    // The catalogue is indexed by number, so entry n must report number n.
    EXPECT_EQ(catalog[n].number, n);
    auto bound = kBoundNames.find(n);
    // A slot missing from kBoundNames must be unbound: empty name and no arguments.
    if (bound == kBoundNames.end()) {
      EXPECT_STREQ(catalog[n].name, "");
      EXPECT_TRUE(catalog[n].args.empty());
    } else {
      EXPECT_EQ(catalog[n].name, bound->second);
    }
  }
}

// The enum of command numbers and the catalogue name the same commands with the same numbers.
TEST(CommandCatalog, AgreesWithTheEnumOfCommandNumbers) {
  std::map<int, std::string> from_enum;
  for (const CommandIdName& command : kCommandIds) {
    // emplace reports false when the number is already in the map, so two enum ids sharing a
    // number fail here and only the first is kept.
    EXPECT_TRUE(from_enum.emplace(Number(command.id), std::string(command.name)).second)
        << command.name << " shares its number";
  }
  for (int n = 0; n < kCommandCount; ++n) {
    const std::string catalogue_name = CommandCatalog()[size_t(n)].name;
    auto it = from_enum.find(n);
    // Slots the enum does not name must have an empty catalogue name, and named ones the same
    // name.
    EXPECT_EQ(it == from_enum.end() ? "" : it->second, catalogue_name) << "slot " << n;
  }
  // Comparing with kBoundNames as well ties all three tables together.
  EXPECT_EQ(from_enum, kBoundNames);
}

TEST(CommandCatalog, ArgumentsAreWellFormed) {
  // Keywords start with an upper-case letter followed by upper-case letters, digits or
  // underscores.
  const std::regex keyword("[A-Z][A-Z0-9_]*");
  for (const CommandEntry& command : CommandCatalog()) {
    SCOPED_TRACE(command.name);
    EXPECT_LE(command.args.size(), 100u);  // the argument access knows ids 0..99
    std::set<std::string> names;
    for (size_t id = 0; id < command.args.size(); ++id) {
      const ArgumentEntry& arg = command.args[id];
      SCOPED_TRACE(arg.name);
      // Each argument's id must equal its position, so args[id] finds it directly.
      EXPECT_EQ(arg.id, id);
      EXPECT_TRUE(std::regex_match(arg.name, keyword));
      EXPECT_TRUE(names.insert(arg.name).second) << "duplicate argument name";
      EXPECT_LE(arg.value_kind, 3);
      EXPECT_LE(arg.check_code, 28);
      // Range checks look at the integer a numeric fetch produced; texts and deferred
      // expressions carry none.
      if (arg.value_kind != 0) {
        EXPECT_EQ(arg.check_code, 0);
      }
    }
  }
}

TEST(CommandCatalog, CommandNamesAreUnique) {
  std::set<std::string> names;
  for (const CommandEntry& command : CommandCatalog()) {
    // Unbound slots all share the empty name, so they are skipped rather than counted as
    // duplicates.
    if (command.name[0] != '\0') {
      EXPECT_TRUE(names.insert(command.name).second) << command.name;
    }
  }
}

// One expected argument: command number, argument id, keyword, and the value_kind and check_code
// it must carry.
struct ExpectedArg {
  int command;
  int id;
  const char* name;
  int kind;
  int check;
};

// Spot checks of arguments whose ids, kinds and ranges the handlers rely on.
TEST(CommandCatalog, SpotChecks) {
  const ExpectedArg cases[] = {
      {53, 0, "VAR", 2, 0},      {53, 1, "VALUE", 2, 0},      {43, 0, "LABEL", 1, 0},
      {43, 1, "INT1", 0, 0},     {43, 16, "INT16", 0, 0},     {43, 17, "REAL1", 2, 0},
      {43, 33, "STR1", 1, 0},    {43, 48, "STR16", 1, 0},     {79, 0, "INT1", 0, 0},
      {79, 16, "REAL1", 2, 0},   {79, 47, "STR16", 1, 0},     {95, 0, "NAME", 1, 0},
      {95, 3, "ORDER", 0, 0},    {95, 4, "INT1", 0, 0},       {95, 23, "REAL10", 0, 0},
      {95, 34, "LABEL", 1, 0},   {95, 35, "STATE", 1, 0},     {95, 37, "NOW", 0, 0},
      {44, 1, "NEXT", 3, 0},     {55, 0, "COUNT", 0, 0},      {60, 1, "X", 2, 0},
      {108, 0, "TEXT", 2, 0},    {1, 0, "NAME", 1, 0},        {1, 1, "NUMBER", 0, 0},
      {1, 3, "OPACITY", 0, 12},  {1, 6, "ORDER", 0, 0},       {1, 28, "XFINE", 0, 0},
      {1, 46, "IMAGE", 1, 0},    {1, 54, "BLENDMODE", 0, 11}, {1, 57, "TAGB", 0, 0},
      {89, 10, "VOLUME", 0, 12}, {89, 11, "PAN", 0, 14},      {26, 5, "COLOUR2", 0, 24},
      {86, 2, "DNO", 0, 16},     {54, 2, "DNO", 0, 16},       {20, 16, "CACHE", 0, 7},
      {105, 0, "WINDOW", 0, 28}, {50, 0, "VAR", 2, 0},        {55, 1, "END", 3, 0},
      {14, 3, "CG", 0, 0},       {14, 18, "CMD16", 0, 0},     {14, 99, "TASKINFO", 0, 0},
  };
  const auto& catalog = CommandCatalog();
  for (const ExpectedArg& c : cases) {
    SCOPED_TRACE(std::string(catalog[c.command].name) + " " + c.name);
    // ASSERT ends the test if the id is past the command's arguments, before args is indexed with
    // it.
    ASSERT_LT(static_cast<size_t>(c.id), catalog[c.command].args.size());
    const ArgumentEntry& arg = catalog[c.command].args[c.id];
    EXPECT_STREQ(arg.name, c.name);
    EXPECT_EQ(arg.value_kind, c.kind);
    EXPECT_EQ(arg.check_code, c.check);
  }
  // Exact sizes make the highest ids above the last arguments: command 95 has 38, ids 0..37,
  // ending at NOW; command 1 ends at TAGB (57), 43 and 79 at STR16 (48 and 47), and 14 at TASKINFO
  // (99), the most ids the catalogue allows.
  EXPECT_EQ(catalog[95].args.size(), 38u);
  EXPECT_EQ(catalog[1].args.size(), 58u);
  EXPECT_EQ(catalog[43].args.size(), 49u);
  EXPECT_EQ(catalog[79].args.size(), 48u);
  EXPECT_EQ(catalog[14].args.size(), 100u);
}

// Lookups return -1 or nullptr when nothing matches, including the empty name and a command number
// one past the last slot; CheckCodeRange gives the range text for a check code and an empty text
// for 0.
TEST(CommandCatalog, LooksUpNamesInEitherCase) {
  EXPECT_EQ(FindCommandNumber("LET"), 53);
  EXPECT_EQ(FindCommandNumber("taskStart"), 95);
  EXPECT_EQ(FindCommandNumber(""), -1);  // unbound slots have no name to find
  EXPECT_EQ(FindCommandNumber("LETS"), -1);
  ASSERT_NE(FindArgument(95, "label"), nullptr);
  EXPECT_EQ(FindArgument(95, "label")->id, 34);
  EXPECT_EQ(FindArgument(95, "UNUSED24"), nullptr);  // reserved ids are not keywords
  EXPECT_EQ(FindArgument(121, "NAME"), nullptr);
  EXPECT_STREQ(CheckCodeRange(12), "0..256");
  EXPECT_STREQ(CheckCodeRange(0), "");
}

}  // namespace
}  // namespace corvane::script
