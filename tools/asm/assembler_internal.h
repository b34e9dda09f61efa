// The assembler's working state, shared by the files of its passes: the scopes of names, the
// open blocks and loops, and the Assembler class whose members lower each kind of statement.
// assembler_declarations.cpp: declarations and constants (pass 1); assembler_blocks.cpp: IF,
// WHILE and LOOP; assembler_commands.cpp: assignments and commands; assembler.cpp: the passes,
// labels and instructions.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "asm/expression.h"
#include "asm/lexer.h"
#include "asm/system_variables.h"
#include "script/format/command_catalog.h"
#include "script/format/command_ids.h"

namespace corvane::assembler::internal {

// Command numbers the assembler emits or treats specially.
inline constexpr uint8_t kElseIf = script::Number(script::CommandId::ELSEIF),
                         kDimReal = script::Number(script::CommandId::DIMREAL),
                         kGoto = script::Number(script::CommandId::GOTO),
                         kGosub = script::Number(script::CommandId::GOSUB),
                         kIf = script::Number(script::CommandId::IF),
                         kBranchEnd = script::Number(script::CommandId::BRANCHEND),
                         kBlockBreak = script::Number(script::CommandId::BLOCKBREAK),
                         kBlockContinue = script::Number(script::CommandId::BLOCKCONTINUE),
                         kIfEnd = script::Number(script::CommandId::IFEND),
                         kDimInt = script::Number(script::CommandId::DIMINT),
                         kLet = script::Number(script::CommandId::LET),
                         kLoop = script::Number(script::CommandId::LOOP),
                         kLoopBreak = script::Number(script::CommandId::LOOPBREAK),
                         kLoopContinue = script::Number(script::CommandId::LOOPCONTINUE),
                         kLoopEnd = script::Number(script::CommandId::LOOPEND),
                         kReturn = script::Number(script::CommandId::RETURN),
                         kMessageEnd = script::Number(script::CommandId::MESSAGEEND),
                         kDimStr = script::Number(script::CommandId::DIMSTR),
                         kTaskStart = script::Number(script::CommandId::TASKSTART),
                         kMessageLiteral = script::Number(script::CommandId::MESSAGELITERAL),
                         kMessageText = script::Number(script::CommandId::MESSAGETEXT);

// Argument ids of the records that carry jump targets in their length field.
inline constexpr uint8_t kIfNextId = 1, kIfEndId = 2, kLoopEndId = 1;
inline constexpr uint8_t kTaskStartLabelId = 34;

inline constexpr size_t kMaxErrors = 50;
inline constexpr int32_t kFirstUserVariable = 1000;
inline constexpr int32_t kLastVariable = 65535;

inline std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

inline bool IsPunct(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kPunct && t.text == text;
}
inline bool IsWord(const Token& t, std::string_view upper) {
  return t.kind == TokenKind::kIdentifier && Upper(t.text) == upper;
}

// The assignment operators and their operator codes.
inline int AssignmentCode(const Token& t) {
  static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  if (t.kind != TokenKind::kPunct) return -1;
  for (int i = 0; i < 9; ++i) {
    if (t.text == kOps[i]) return i;
  }
  return -1;
}

inline RecordOut MakeRecord(uint8_t id, uint8_t selector, uint8_t op, uint32_t length,
                            uint32_t offset) {
  RecordOut r;
  r.bytes[0] = id;
  r.bytes[2] = selector;
  r.bytes[3] = op;
  for (int i = 0; i < 4; ++i) {
    r.bytes[4 + i] = uint8_t(length >> (8 * i));
    r.bytes[8 + i] = uint8_t(offset >> (8 * i));
  }
  return r;
}

inline void SetRecordLength(RecordOut* r, uint32_t length) {
  for (int i = 0; i < 4; ++i) r->bytes[4 + i] = uint8_t(length >> (8 * i));
}

// Names of one scope; VariableInfo addresses stay valid as more are added.
class VariableScope {
 public:
  const VariableInfo* Find(std::string_view name) const {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
  }
  VariableInfo* Add(VariableInfo info) {
    store_.push_back(std::move(info));
    VariableInfo* v = &store_.back();
    if (!v->name.empty()) by_name_[v->name] = v;
    return v;
  }

 private:
  std::deque<VariableInfo> store_;
  std::map<std::string, VariableInfo*> by_name_;
};

class Lookup : public SymbolLookup {
 public:
  Lookup(const VariableScope& system, const std::map<int, const VariableInfo*>& system_numbers,
         const VariableScope& globals, const VariableScope* locals,
         const std::map<std::string, ConstantValue>& constants)
      : system_(system),
        system_numbers_(system_numbers),
        globals_(globals),
        locals_(locals),
        constants_(constants) {}
  const VariableInfo* FindVariable(std::string_view name) const override {
    if (locals_) {
      if (auto* v = locals_->Find(name)) return v;
    }
    if (auto* v = globals_.Find(name)) return v;
    return system_.Find(name);
  }
  const VariableInfo* FindSystemVariable(int number) const override {
    auto it = system_numbers_.find(number);
    return it == system_numbers_.end() ? nullptr : it->second;
  }
  const ConstantValue* FindConstant(std::string_view name) const override {
    auto it = constants_.find(std::string(name));
    return it == constants_.end() ? nullptr : &it->second;
  }

 private:
  const VariableScope& system_;
  const std::map<int, const VariableInfo*>& system_numbers_;
  const VariableScope& globals_;
  const VariableScope* locals_;
  const std::map<std::string, ConstantValue>& constants_;
};

// An open IF/WHILE block or LOOP while its body is being assembled.
struct OpenConstruct {
  enum class Kind { kIf, kWhile, kLoop } kind;
  int line;
  size_t opener;             // instruction index of the IF or LOOP
  int64_t last_clause = -1;  // IF/ELSEIF whose "next clause" target is still open
  bool has_else = false;
};

struct PendingLabelUse {
  std::string name;  // code page 932
  std::string shown;
  size_t source;
  int line;
};

// One assembly of a game's sources: pass 1 declares, pass 2 emits every script's code.
class Assembler {
 public:
  explicit Assembler(const std::vector<SourceFile>& sources) : sources_(sources) {
    for (const VariableInfo& v : SystemVariables()) {
      VariableInfo* added = system_.Add(v);
      system_numbers_[v.number] = added;
    }
    locals_.resize(sources.size());
  }

  bool Run(AssembledGame* out, std::string* error);

 private:
  // --- diagnostics --------------------------------------------------------------------------
  void Error(size_t source, int line, const std::string& message) {
    if (errors_.size() < kMaxErrors) {
      errors_.push_back(sources_[source].name + ":" + std::to_string(line) + ": " + message);
    }
  }

  template <typename Fn>
  void ForEachLine(size_t source, Fn fn) {
    std::string_view text = sources_[source].text;
    size_t start = 0;
    int line = 0;
    while (start < text.size() && errors_.size() < kMaxErrors) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view raw = text.substr(start, end - start);
      start = end + 1;
      ++line;
      std::vector<Token> tokens;
      std::string why;
      if (!TokenizeLine(raw, &tokens, &why)) {
        fn(line, nullptr, &why);
        continue;
      }
      if (tokens.size() == 1) continue;  // blank or comment
      fn(line, &tokens, nullptr);
    }
  }

  Lookup LookupFor(size_t source) const {
    return Lookup(system_, system_numbers_, globals_, &locals_[source], constants_);
  }

  // --- pass 1: declarations -----------------------------------------------------------------
  void ScanDeclarations(size_t source);

  // global|local int|real|str NAME[dims] [= value]
  bool Declare(size_t source, const std::vector<Token>& t, std::string* error);

  // Statement words: a variable of that name would turn its assignments into commands.
  static bool IsReservedWord(const std::string& upper);

  // const NAME = value: a name for a compile-time value, visible in every script from here on.
  bool DefineConstant(size_t source, const std::vector<Token>& t, std::string* error);

  bool AnyLocalNamed(const std::string& name) const;

  // --- pass 2: code --------------------------------------------------------------------------
  void AssembleScript(size_t source);

  bool Statement(const std::vector<Token>& t, std::string* error);

  static int FindCommand(const std::string& upper);

  // --- labels -------------------------------------------------------------------------------
  bool DefineLabel(const std::vector<Token>& t, std::string* error);

  void CheckLabelUses() {
    for (const PendingLabelUse& use : label_uses_) {
      if (!label_names_.count(use.name)) Error(use.source, use.line, "unknown label " + use.shown);
    }
  }

  // --- instructions -------------------------------------------------------------------------
  InstructionOut& Emit(uint8_t command);
  size_t NextIndex() const { return script_->instructions.size(); }

  // Compiles an expression into the script's expression section and returns its record.
  bool ExpressionRecord(const Expr& e, uint8_t id, uint8_t selector, uint8_t op, RecordOut* out,
                        std::string* error);

  static uint8_t NumericSelector(const Expr& e) { return NeedsRealArithmetic(e) ? 2 : 1; }
  static uint8_t TextSelector(const Expr& e) { return NeedsRealArithmetic(e) ? 4 : 3; }

  std::unique_ptr<Expr> Parse(const std::vector<Token>& t, size_t* pos, std::string* error) {
    Lookup lookup = LookupFor(source_);
    return ParseExpression(t, pos, lookup, error);
  }

  bool ExpectEnd(const std::vector<Token>& t, size_t pos, std::string* error) {
    if (t[pos].kind == TokenKind::kEnd) return true;
    *error = "unexpected '" + t[pos].text + "'";
    return false;
  }

  // --- IF / ELSEIF / ELSE / IFEND, WHILE / WEND ----------------------------------------------
  bool Condition(const std::vector<Token>& t, std::unique_ptr<Expr>* cond, std::string* error);

  bool OpenIf(const std::vector<Token>& t, bool is_while, std::string* error);

  OpenConstruct* InnermostIf(const char* word, std::string* error);

  void PatchNext(OpenConstruct* c, size_t target) {
    if (c->last_clause >= 0) {
      SetRecordLength(&script_->instructions[size_t(c->last_clause)].records[1], uint32_t(target));
    }
  }

  bool ElseIf(const std::vector<Token>& t, std::string* error);

  bool Else(const std::vector<Token>& t, std::string* error);

  bool CloseIf(const std::vector<Token>& t, bool is_while, std::string* error);

  // --- LOOP / LOOPEND -------------------------------------------------------------------------
  bool OpenLoop(const std::vector<Token>& t, std::string* error);

  bool CloseLoop(const std::vector<Token>& t, std::string* error);

  // BREAK / CONTINUE: leave or restart the innermost LOOP or WHILE. A LOOP is left with
  // LOOPBREAK 1 (which also drops the IF blocks opened inside it); a WHILE is a block, so the IF
  // blocks opened inside it count too.
  bool LeaveLoop(const std::vector<Token>& t, bool is_break, std::string* error);

  // --- assignments (LET) -----------------------------------------------------------------------
  bool Assignment(const std::vector<Token>& t, std::string* error);

  bool EmitLet(const Expr& target, uint8_t op, const Expr& value, std::string* error);

  static std::string ShownName(const VariableInfo& v) {
    return v.name.empty() ? "@" + std::to_string(v.number) : v.name;
  }

  // --- commands with arguments -----------------------------------------------------------------
  struct GivenArgument {
    int id;
    int op;
    std::unique_ptr<Expr> expr;
  };

  static const script::ArgumentEntry* FindArgument(int command, const std::string& upper);
  // Only arguments with a keyword: the catalogue's unnamed placeholders take no values.
  static const script::ArgumentEntry* ArgumentById(int command, int id);

  bool Command(int command, const std::vector<Token>& t, std::string* error);

  // The id of the next parameter (GOSUB, first = 1) or result (RETURN, first = 0) of e's type.
  static int RoutedId(const Expr& e, int first, int* ints, int* reals, int* strs);

  bool EmitCommand(int command, std::vector<GivenArgument>& given, std::string* error);

  static uint16_t CountDescriptor(int command, const std::vector<GivenArgument>& given);

  bool ArgumentRecord(int command, const script::ArgumentEntry& arg, const GivenArgument& g,
                      RecordOut* out, std::string* error);

  // MESSAGELITERAL stores its text itself (not a token) where the expression would be.
  bool LiteralRecord(const Expr& e, RecordOut* out, std::string* error);

  void NoteLabelUse(int command, int id, const Expr& e);

  bool EmitDim(int command, const Expr& target, const Expr& value, std::string* error);

  // MESSAGEEND [number [sub-number]]: two int32 in the first 8 bytes of its one record.
  bool MessageEnd(const std::vector<Token>& t, std::string* error);

  const std::vector<SourceFile>& sources_;
  AssembledGame* out_ = nullptr;
  std::vector<std::string> errors_;
  VariableScope system_;
  std::map<int, const VariableInfo*> system_numbers_;
  VariableScope globals_;
  std::vector<VariableScope> locals_;
  std::map<std::string, ConstantValue> constants_;
  int32_t next_variable_ = kFirstUserVariable;

  std::set<std::string> label_names_;
  std::vector<PendingLabelUse> label_uses_;

  ScriptOut* script_ = nullptr;
  size_t source_ = 0;
  int line_ = 0;
  std::vector<OpenConstruct> open_;
  int64_t message_number_ = 0;
};

}  // namespace corvane::assembler::internal
