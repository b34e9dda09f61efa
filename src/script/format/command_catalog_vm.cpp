// The virtual machine's own commands: variables, control flow, variable utilities, tasks and
// message text.
#include "script/format/command_catalog_builder.h"

namespace corvane::script::catalog {
namespace {

void DefineNoOps(Table& t) {
  Define(t, CommandId::NOP, "NOP");
  Define(t, CommandId::NOP9, "NOP9");
  Define(t, CommandId::NOP77, "NOP77");
  Define(t, CommandId::NOP80, "NOP80");
  Define(t, CommandId::NOP82, "NOP82");
  Define(t, CommandId::NOP83, "NOP83");
  Define(t, CommandId::NOP84, "NOP84");
  Define(t, CommandId::PASS, "PASS");
  // These fetch and check whatever they are given and do nothing else; they define no keywords.
  Define(t, CommandId::ARGSONLY15, "ARGSONLY15");
  Define(t, CommandId::ARGSONLY66, "ARGSONLY66");
  Define(t, CommandId::ARGSONLY67, "ARGSONLY67");
  Define(t, CommandId::ARGSONLY68, "ARGSONLY68");
  Define(t, CommandId::ARGSONLY76, "ARGSONLY76");
  Define(t, CommandId::ARGSONLY88, "ARGSONLY88");
  Define(t, CommandId::ARGSONLY99, "ARGSONLY99");
  Define(t, CommandId::ARGSONLY101, "ARGSONLY101");
}

// The declarations and LET read their operands by record position and evaluate them
// themselves (record 1 in reference-only mode), so neither is evaluated by the fetch.
void DefineVariableCommands(Table& t) {
  const std::vector<Arg> declaration = {{0, "VAR", kDef}, {1, "VALUE", kDef}};
  Define(t, CommandId::DIMREAL, "DIMREAL", declaration);
  Define(t, CommandId::DIMINT, "DIMINT", declaration);
  Define(t, CommandId::DIMSTR, "DIMSTR", declaration);
  Define(t, CommandId::LET, "LET", {{0, "VAR", kDef}, {1, "VALUE", kDef}});
}

// Jump targets live in the length field of their records and are never evaluated.
void DefineControlFlow(Table& t) {
  Define(t, CommandId::EXIT, "EXIT", {{0, "RESTART", kNum}});
  Define(t, CommandId::GOTO, "GOTO", {{0, "LABEL", kStr}});
  Define(t, CommandId::GOSUB, "GOSUB",
         Join({{{0, "LABEL", kStr}},
               Series("INT", 1, 16, 1, kNum),
               Series("REAL", 1, 16, 17, kDef),
               Series("STR", 1, 16, 33, kStr)}));
  Define(t, CommandId::RETURN, "RETURN",
         Join({Series("INT", 1, 16, 0, kNum), Series("REAL", 1, 16, 16, kDef),
               Series("STR", 1, 16, 32, kStr)}));
  Define(t, CommandId::IF, "IF", {{0, "COND", kNum}, {1, "NEXT", kNone}, {2, "END", kNone}});
  Define(t, CommandId::ELSEIF, "ELSEIF", {{0, "COND", kNum}, {1, "NEXT", kNone}});
  Define(t, CommandId::BRANCHEND, "BRANCHEND");
  Define(t, CommandId::BLOCKBREAK, "BLOCKBREAK", {{0, "COUNT", kNum}});
  Define(t, CommandId::BLOCKCONTINUE, "BLOCKCONTINUE", {{0, "COUNT", kNum}});
  Define(t, CommandId::IFEND, "IFEND");
  Define(t, CommandId::LOOP, "LOOP", {{0, "COUNT", kNum}, {1, "END", kNone}});
  Define(t, CommandId::LOOPBREAK, "LOOPBREAK", {{0, "COUNT", kNum}});
  Define(t, CommandId::LOOPCONTINUE, "LOOPCONTINUE", {{0, "COUNT", kNum}});
  Define(t, CommandId::LOOPEND, "LOOPEND");
  Define(t, CommandId::LABELCHECK, "LABELCHECK",
         {{0, "LABEL", kStr}, {1, "VAR", kNum}, {2, "EXIST", kNum}});
  Define(t, CommandId::WAIT, "WAIT", {{0, "FRAME", kNum}, {1, "TIME", kNum}});
}

void DefineVariableUtilities(Table& t) {
  Define(t, CommandId::VAROP, "VAROP",
         Join({{{0, "SRC"},
                {1, "DST"},
                {2, "DELETE"},
                {3, "SUBSTR"},
                {4, "START"},
                {5, "LENGTH"},
                {6, "CONVERT"},
                {7, "UPPERASCII"},
                {8, "UPPER"},
                {9, "LOWERASCII"},
                {10, "LOWER"},
                {11, "WIDE"},
                {12, "NARROW"},
                {13, "RESIZE"},
                {14, "INSERT"},
                {15, "REMOVE"},
                {16, "REINIT"}},
               Series("REINITINT", 1, 4, 17, kNum),
               Series("REINITREAL", 1, 4, 21, kNum),
               Series("REINITSTR", 1, 4, 25, kNum)}));
  Define(t, CommandId::VARINFO, "VARINFO",
         Join({{{0, "SRC"}, {1, "VAR"}, {2, "TYPE"}, {3, "CHARCLASS"}, {4, "DIMCOUNT"}},
               Series("DIM", 1, 8, 5, kNum),
               {{13, "LENGTH"},
                {14, "FIND"},
                {15, "FINDMIN"},
                {16, "CHARCODE"},
                {17, "FINDINT"},
                {18, "FINDREAL"},
                {19, "FINDSTR", kStr},
                {20, "FIRST"},
                {21, "LAST"}}}));
  Define(
      t, CommandId::MATH, "MATH",
      {{0, "VAR"},    {1, "X", kDef}, {2, "Y", kDef}, {3, "TEXT", kStr}, {4, "SIN"},  {5, "ASIN"},
       {6, "SINH"},   {7, "COS"},     {8, "ACOS"},    {9, "COSH"},       {10, "TAN"}, {11, "ATAN"},
       {12, "ATAN2"}, {13, "TANH"},   {14, "SQRT"},   {15, "ABS"},       {16, "EXP"}, {17, "LOG"},
       {18, "LOG10"}, {19, "POW"},    {20, "RANDOM"}, {21, "CRC32"},     {22, "CALC"}});
  Define(t, CommandId::CURVE, "CURVE", {{0, "PARAM"}, {1, "STATE"}});
}

void DefineTaskCommands(Table& t) {
  Define(t, CommandId::TASKSTART, "TASKSTART",
         Join({{{0, "NAME", kStr}, {1, "ENABLE"}, {2, "ACTIVE"}, {3, "ORDER"}},
               Series("INT", 1, 10, 4, kNum),
               Series("REAL", 1, 10, 14, kNum),
               {{34, "LABEL", kStr}, {35, "STATE", kStr}, {37, "NOW"}}}));
  Define(t, CommandId::TASKEND, "TASKEND", {{0, "NAME", kStr}});
  Define(t, CommandId::TASKINFO, "TASKINFO",
         {{0, "NAME", kStr},
          {1, "VAR"},
          {2, "EXIST"},
          {3, "ENABLE"},
          {4, "ACTIVE"},
          {5, "ORDER"},
          {6, "SCRIPTNAME"},
          {7, "SCRIPTNO"},
          {8, "LINE"},
          {9, "TOPSCRIPTNAME"},
          {10, "TOPSCRIPTNO"},
          {11, "TOPLINE"},
          {12, "MESSAGENO"},
          {13, "MESSAGESUBNO"},
          {16, "BLOCKDEPTH"},
          {17, "CALLDEPTH"},
          {18, "LOOPDEPTH"},
          {19, "STATE"}});
  Define(t, CommandId::SCRIPTINFO, "SCRIPTINFO",
         {{0, "NAME"}, {1, "COUNT"}, {2, "VALUE"}, {3, "EMOTE"}, {4, "INDEX"}, {5, "VAR"}});
  // MESSAGETEXT converts its value by the record's own selector, MESSAGELITERAL copies the
  // expression bytes as they are; both read the record unevaluated.
  Define(t, CommandId::MESSAGETEXT, "MESSAGETEXT", {{0, "TEXT", kDef}});
  Define(t, CommandId::MESSAGELITERAL, "MESSAGELITERAL", {{0, "TEXT", kDef}});
  // MESSAGEEND's only record carries two int32 message numbers in place of id and fields; it
  // is written by the assembler itself and has no keyword.
  Define(t, CommandId::MESSAGEEND, "MESSAGEEND");
}

}  // namespace

// ERRORMODE id k sets the error switch of command k - 2; its keyword is that command's name
// (CMD<n> for an unbound number), so it is defined once every other command has its name.
void DefineErrorMode(Table& t) {
  std::vector<Arg> switches;
  for (int id = 3; id <= 99; ++id) {
    const char* target = t[static_cast<size_t>(id - 2)].name;
    switches.push_back({id, target[0] != '\0' ? target : Intern("CMD", id - 2), kNum});
  }
  Define(t, CommandId::ERRORMODE, "ERRORMODE", switches);
}

void DefineVmCommands(Table& t) {
  DefineNoOps(t);
  DefineVariableCommands(t);
  DefineControlFlow(t);
  DefineVariableUtilities(t);
  DefineTaskCommands(t);
}

}  // namespace corvane::script::catalog
