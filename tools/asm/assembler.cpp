#include "asm/assembler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "asm/expression.h"
#include "asm/lexer.h"
#include "asm/system_variables.h"
#include "platform/encoding.h"
#include "script/files/command_catalog.h"

namespace corvane::assembler {
namespace {

// Command numbers the assembler emits or treats specially.
constexpr uint8_t kElseIf = 11, kDimReal = 25, kGoto = 42, kGosub = 43, kIf = 44, kBranchEnd = 45,
                  kBlockBreak = 46, kBlockContinue = 47, kIfEnd = 48, kDimInt = 50, kLet = 53,
                  kLoop = 55, kLoopBreak = 56, kLoopContinue = 57, kLoopEnd = 58, kReturn = 79,
                  kMessageEnd = 81, kDimStr = 92, kTaskStart = 95, kMessageLiteral = 108,
                  kMessageText = 112;

// Argument ids of the records that carry jump targets in their length field.
constexpr uint8_t kIfNextId = 1, kIfEndId = 2, kLoopEndId = 1;
constexpr uint8_t kTaskStartLabelId = 34;

constexpr size_t kMaxErrors = 50;
constexpr int32_t kFirstUserVariable = 1000;
constexpr int32_t kLastVariable = 65535;

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

bool IsPunct(const Token& t, std::string_view text) {
  return t.kind == TokenKind::kPunct && t.text == text;
}
bool IsWord(const Token& t, std::string_view upper) {
  return t.kind == TokenKind::kIdentifier && Upper(t.text) == upper;
}

// The assignment operators and their operator codes.
int AssignmentCode(const Token& t) {
  static constexpr std::string_view kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
  if (t.kind != TokenKind::kPunct) return -1;
  for (int i = 0; i < 9; ++i) {
    if (t.text == kOps[i]) return i;
  }
  return -1;
}

RecordOut MakeRecord(uint8_t id, uint8_t selector, uint8_t op, uint32_t length, uint32_t offset) {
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

void SetRecordLength(RecordOut* r, uint32_t length) {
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
  VariableInfo* FindMutable(std::string_view name) {
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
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

class Assembler {
 public:
  explicit Assembler(const std::vector<SourceFile>& sources) : sources_(sources) {
    for (const VariableInfo& v : SystemVariables()) {
      VariableInfo* added = system_.Add(v);
      system_numbers_[v.number] = added;
    }
    locals_.resize(sources.size());
  }

  bool Run(AssembledGame* out, std::string* error) {
    out_ = out;
    for (const VariableInfo& v : SystemVariables()) {
      DeclarationOut d;
      d.variable = v;
      out_->declarations.push_back(d);
    }
    for (size_t s = 0; s < sources_.size() && errors_.size() < kMaxErrors; ++s) {
      ScanDeclarations(s);
    }
    for (size_t s = 0; s < sources_.size() && errors_.size() < kMaxErrors; ++s) {
      AssembleScript(s);
    }
    CheckLabelUses();
    out_->highest_variable = next_variable_ - 1;
    if (errors_.empty()) return true;
    error->clear();
    for (const std::string& e : errors_) *error += e + "\n";
    return false;
  }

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
  void ScanDeclarations(size_t source) {
    ForEachLine(source, [&](int line, const std::vector<Token>* tokens, const std::string* why) {
      if (!tokens) return;  // reported in pass 2
      std::string message;
      if (IsWord((*tokens)[0], "GLOBAL") || IsWord((*tokens)[0], "LOCAL")) {
        if (!Declare(source, *tokens, &message)) Error(source, line, message);
      } else if (IsWord((*tokens)[0], "CONST")) {
        if (!DefineConstant(source, *tokens, &message)) Error(source, line, message);
      }
      (void)why;
    });
  }

  // global|local int|real|str NAME[dims] [= value]
  bool Declare(size_t source, const std::vector<Token>& t, std::string* error) {
    bool global = IsWord(t[0], "GLOBAL");
    ValueType type;
    if (IsWord(t[1], "INT")) {
      type = ValueType::kInteger;
    } else if (IsWord(t[1], "REAL")) {
      type = ValueType::kReal;
    } else if (IsWord(t[1], "STR")) {
      type = ValueType::kString;
    } else {
      *error = "expected int, real or str after " + t[0].text;
      return false;
    }
    if (t[2].kind != TokenKind::kIdentifier) {
      *error = "variable name expected";
      return false;
    }
    std::string name = t[2].text;
    if (system_.Find(name)) {
      *error = name + " is the name of a system variable";
      return false;
    }
    if (IsReservedWord(Upper(name))) {
      *error = name + " is a command or keyword and cannot name a variable";
      return false;
    }
    VariableScope& scope = global ? globals_ : locals_[source];
    if (scope.Find(name) || (global && AnyLocalNamed(name)) || (!global && globals_.Find(name)) ||
        constants_.count(name)) {
      *error = "variable " + name + " is declared twice";
      return false;
    }
    Lookup lookup = LookupFor(source);
    size_t pos = 3;
    std::vector<uint32_t> dims;
    if (IsPunct(t[pos], "[")) {
      ++pos;
      while (true) {
        auto e = ParseExpression(t, &pos, lookup, error);
        if (!e) return false;
        ConstantValue v;
        if (!EvaluateConstant(*e, &v, error)) return false;
        if (v.type != ValueType::kInteger || v.integer < 1 || v.integer > 4000000) {
          *error = "a dimension of " + name + " must be an integer from 1 to 4000000";
          return false;
        }
        dims.push_back(uint32_t(v.integer));
        if (IsPunct(t[pos], ",")) {
          ++pos;
        } else if (IsPunct(t[pos], "]")) {
          ++pos;
          break;
        } else {
          *error = "']' expected in the dimensions of " + name;
          return false;
        }
      }
      if (dims.size() > 8) {
        *error = name + " has more than 8 dimensions";
        return false;
      }
      uint64_t count = 1;
      for (uint32_t d : dims) count = std::min<uint64_t>(count * d, 4000001);
      if (count > 4000000) {
        *error = name + " has more than 4000000 elements";
        return false;
      }
    }
    DeclarationOut d;
    d.scope = global ? 1 : 2;
    d.script = uint16_t(source);
    if (IsPunct(t[pos], "=")) {
      ++pos;
      auto e = ParseExpression(t, &pos, lookup, error);
      if (!e) return false;
      if ((e->type == ValueType::kString) != (type == ValueType::kString)) {
        *error = "the initial value of " + name + " must be " +
                 (type == ValueType::kString ? "a text" : "a number");
        return false;
      }
      if (type == ValueType::kString) {
        // Applied as a text expression with integer arithmetic.
        if (!EmitExpression(*e, false, &d.initial_text_expression, error)) return false;
      } else {
        ConstantValue v;
        if (!EvaluateConstant(*e, &v, error)) return false;
        d.initial_integer = v.type == ValueType::kReal ? TruncateToInt64(v.real) : v.integer;
        d.initial_real = v.type == ValueType::kReal ? v.real : double(v.integer);
      }
    } else if (type == ValueType::kString) {
      EmitStringLiteral("", &d.initial_text_expression);
    }
    if (t[pos].kind != TokenKind::kEnd) {
      *error = "unexpected '" + t[pos].text + "' after the declaration of " + name;
      return false;
    }
    if (next_variable_ > kLastVariable) {
      *error = "too many variables (the last number is 65535)";
      return false;
    }
    VariableInfo info{name, uint16_t(next_variable_++), type, dims};
    scope.Add(info);
    d.variable = info;
    out_->declarations.push_back(std::move(d));
    return true;
  }

  // Statement words: a variable of that name would turn its assignments into commands.
  static bool IsReservedWord(const std::string& upper) {
    static const std::set<std::string> kKeywords = {
        "GLOBAL", "LOCAL", "CONST", "INT",   "REAL",  "STR",  "VAL",  "IF",
        "ELSEIF", "ELSE",  "IFEND", "ENDIF", "WHILE", "WEND", "LOOP", "LOOPEND"};
    return kKeywords.count(upper) || FindCommand(upper) >= 0;
  }

  // const NAME = value: a name for a compile-time value, visible in every script from here on.
  bool DefineConstant(size_t source, const std::vector<Token>& t, std::string* error) {
    if (t[1].kind != TokenKind::kIdentifier || !IsPunct(t[2], "=")) {
      *error = "expected 'const NAME = value'";
      return false;
    }
    const std::string& name = t[1].text;
    Lookup lookup = LookupFor(source);
    if (lookup.FindVariable(name) || constants_.count(name) || AnyLocalNamed(name) ||
        IsReservedWord(Upper(name))) {
      *error = name + " is already a name";
      return false;
    }
    size_t pos = 3;
    auto e = ParseExpression(t, &pos, lookup, error);
    if (!e) return false;
    if (!ExpectEnd(t, pos, error)) return false;
    ConstantValue value;
    if (!EvaluateConstant(*e, &value, error)) return false;
    constants_[name] = value;
    return true;
  }

  bool AnyLocalNamed(const std::string& name) const {
    for (const VariableScope& s : locals_) {
      if (s.Find(name)) return true;
    }
    return false;
  }

  static int64_t TruncateToInt64(double v) {
    if (!(v > -9223372036854775808.0 && v < 9223372036854775808.0)) return 0;
    return int64_t(v);
  }

  // --- pass 2: code --------------------------------------------------------------------------
  void AssembleScript(size_t source) {
    ScriptOut script;
    if (!platform::Utf8ToCp932(sources_[source].name, &script.name)) {
      script.name = platform::Utf8ToCp932Lossy(sources_[source].name);
    }
    script_ = &script;
    source_ = source;
    open_.clear();
    message_number_ = 0;
    ForEachLine(source, [&](int line, const std::vector<Token>* tokens, const std::string* why) {
      line_ = line;
      if (!tokens) {
        Error(source, line, *why);
        return;
      }
      std::string message;
      if (!Statement(*tokens, &message)) Error(source, line, message);
    });
    for (const OpenConstruct& c : open_) {
      const char* what = c.kind == OpenConstruct::Kind::kLoop    ? "LOOP without LOOPEND"
                         : c.kind == OpenConstruct::Kind::kWhile ? "WHILE without WEND"
                                                                 : "IF without IFEND";
      Error(source, c.line, what);
    }
    out_->scripts.push_back(std::move(script));
    script_ = nullptr;
  }

  bool Statement(const std::vector<Token>& t, std::string* error) {
    if (IsPunct(t[0], "*")) return DefineLabel(t, error);
    if (IsWord(t[0], "GLOBAL") || IsWord(t[0], "LOCAL") || IsWord(t[0], "CONST")) {
      return true;  // pass 1
    }
    if (t[0].kind == TokenKind::kIdentifier) {
      std::string word = Upper(t[0].text);
      if (word == "IF" || word == "WHILE") return OpenIf(t, word == "WHILE", error);
      if (word == "ELSEIF") return ElseIf(t, error);
      if (word == "ELSE") return Else(t, error);
      if (word == "IFEND" || word == "ENDIF") return CloseIf(t, false, error);
      if (word == "WEND") return CloseIf(t, true, error);
      if (word == "LOOP") return OpenLoop(t, error);
      if (word == "LOOPEND") return CloseLoop(t, error);
      if (word == "BREAK" || word == "CONTINUE") return LeaveLoop(t, word == "BREAK", error);
      bool assignment = AssignmentCode(t[1]) >= 0 || IsPunct(t[1], "[");
      Lookup lookup = LookupFor(source_);
      if (!(assignment && lookup.FindVariable(t[0].text))) {
        int command = FindCommand(word);
        if (command >= 0) return Command(command, t, error);
        if (!assignment) {
          *error = "unknown command " + t[0].text;
          return false;
        }
      }
    }
    return Assignment(t, error);
  }

  static int FindCommand(const std::string& upper) {
    static const std::map<std::string, int> by_name = [] {
      std::map<std::string, int> m;
      for (const auto& c : script::CommandCatalog()) {
        if (c.name && *c.name) m[Upper(c.name)] = c.number;
      }
      return m;
    }();
    auto it = by_name.find(upper);
    return it == by_name.end() ? -1 : it->second;
  }

  // --- labels -------------------------------------------------------------------------------
  bool DefineLabel(const std::vector<Token>& t, std::string* error) {
    if (t[1].kind != TokenKind::kIdentifier || t[1].space_before || t[2].kind != TokenKind::kEnd) {
      *error = "a label line is '*NAME' alone";
      return false;
    }
    LabelOut label;
    if (!platform::Utf8ToCp932(t[1].text, &label.name) || label.name.size() > 255) {
      *error = "label name " + t[1].text + " cannot be stored (code page 932, 255 bytes)";
      return false;
    }
    if (!label_names_.insert(label.name).second) {
      *error = "label *" + t[1].text + " is defined twice";
      return false;
    }
    label.instruction = int32_t(script_->instructions.size());
    label.script = uint16_t(source_);
    for (const OpenConstruct& c : open_) {
      if (c.kind == OpenConstruct::Kind::kLoop) {
        ++label.loop_depth;
      } else {
        ++label.block_depth;
      }
    }
    out_->labels.push_back(std::move(label));
    return true;
  }

  void CheckLabelUses() {
    for (const PendingLabelUse& use : label_uses_) {
      if (!label_names_.count(use.name)) Error(use.source, use.line, "unknown label " + use.shown);
    }
  }

  // --- instructions -------------------------------------------------------------------------
  InstructionOut& Emit(uint8_t command) {
    InstructionOut ins;
    ins.command = command;
    ins.line = line_;
    script_->instructions.push_back(std::move(ins));
    return script_->instructions.back();
  }
  size_t NextIndex() const { return script_->instructions.size(); }

  // Compiles an expression into the script's expression section and returns its record.
  bool ExpressionRecord(const Expr& e, uint8_t id, uint8_t selector, uint8_t op, RecordOut* out,
                        std::string* error) {
    std::vector<uint8_t> bytes;
    bool real = selector == 2 || selector == 4;
    if (!EmitExpression(e, real, &bytes, error)) return false;
    uint32_t offset = uint32_t(script_->expressions.size());
    script_->expressions.insert(script_->expressions.end(), bytes.begin(), bytes.end());
    *out = MakeRecord(id, selector, op, uint32_t(bytes.size()), offset);
    return true;
  }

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
  bool Condition(const std::vector<Token>& t, std::unique_ptr<Expr>* cond, std::string* error) {
    size_t pos = 1;
    if (t[1].kind == TokenKind::kIdentifier && Upper(t[1].text) == "COND" && IsPunct(t[2], "=")) {
      pos = 3;
    }
    *cond = Parse(t, &pos, error);
    if (!*cond) return false;
    if ((*cond)->type == ValueType::kString) {
      *error = "a condition must be a number (compare texts with == or !=)";
      return false;
    }
    return ExpectEnd(t, pos, error);
  }

  bool OpenIf(const std::vector<Token>& t, bool is_while, std::string* error) {
    std::unique_ptr<Expr> cond;
    if (!Condition(t, &cond, error)) return false;
    RecordOut record;
    if (!ExpressionRecord(*cond, 0, NumericSelector(*cond), 0, &record, error)) return false;
    if (open_.size() >= 127) {
      *error = "blocks nested too deep";
      return false;
    }
    size_t index = NextIndex();
    InstructionOut& ins = Emit(kIf);
    ins.records = {record, MakeRecord(kIfNextId, 1, 0, 0, 0), MakeRecord(kIfEndId, 1, 0, 0, 0)};
    OpenConstruct c{is_while ? OpenConstruct::Kind::kWhile : OpenConstruct::Kind::kIf, line_,
                    index};
    c.last_clause = is_while ? -1 : int64_t(index);
    open_.push_back(c);
    return true;
  }

  OpenConstruct* InnermostIf(const char* word, std::string* error) {
    if (open_.empty() || open_.back().kind != OpenConstruct::Kind::kIf) {
      *error = std::string(word) + " without an open IF";
      return nullptr;
    }
    return &open_.back();
  }

  void PatchNext(OpenConstruct* c, size_t target) {
    if (c->last_clause >= 0) {
      SetRecordLength(&script_->instructions[size_t(c->last_clause)].records[1], uint32_t(target));
    }
  }

  bool ElseIf(const std::vector<Token>& t, std::string* error) {
    OpenConstruct* c = InnermostIf("ELSEIF", error);
    if (!c) return false;
    if (c->has_else) {
      *error = "ELSEIF after ELSE";
      return false;
    }
    std::unique_ptr<Expr> cond;
    if (!Condition(t, &cond, error)) return false;
    RecordOut record;
    if (!ExpressionRecord(*cond, 0, NumericSelector(*cond), 0, &record, error)) return false;
    Emit(kBranchEnd);
    size_t index = NextIndex();
    Emit(kElseIf).records = {record, MakeRecord(kIfNextId, 1, 0, 0, 0)};
    PatchNext(c, index);
    c->last_clause = int64_t(index);
    return true;
  }

  bool Else(const std::vector<Token>& t, std::string* error) {
    OpenConstruct* c = InnermostIf("ELSE", error);
    if (!c) return false;
    if (c->has_else) {
      *error = "second ELSE in one IF";
      return false;
    }
    if (!ExpectEnd(t, 1, error)) return false;
    Emit(kBranchEnd);
    size_t index = NextIndex();
    Emit(kElseIf);  // without records: the clause that always runs
    PatchNext(c, index);
    c->last_clause = -1;
    c->has_else = true;
    return true;
  }

  bool CloseIf(const std::vector<Token>& t, bool is_while, std::string* error) {
    auto want = is_while ? OpenConstruct::Kind::kWhile : OpenConstruct::Kind::kIf;
    if (open_.empty() || open_.back().kind != want) {
      *error = is_while ? "WEND without an open WHILE" : "IFEND without an open IF";
      return false;
    }
    if (!ExpectEnd(t, 1, error)) return false;
    OpenConstruct c = open_.back();
    open_.pop_back();
    Emit(is_while ? kBlockContinue : kBranchEnd);
    size_t end = NextIndex();
    Emit(kIfEnd);
    SetRecordLength(&script_->instructions[c.opener].records[2], uint32_t(end));
    return true;
  }

  // --- LOOP / LOOPEND -------------------------------------------------------------------------
  bool OpenLoop(const std::vector<Token>& t, std::string* error) {
    size_t pos = 1;
    if (IsWord(t[1], "COUNT") && IsPunct(t[2], "=")) pos = 3;
    std::unique_ptr<Expr> count;
    if (t[pos].kind == TokenKind::kEnd) {
      count = std::make_unique<Expr>();
      count->integer = -1;  // runs until LOOPBREAK
    } else {
      count = Parse(t, &pos, error);
      if (!count) return false;
      if (count->type == ValueType::kString) {
        *error = "a LOOP count must be a number";
        return false;
      }
      if (!ExpectEnd(t, pos, error)) return false;
    }
    int loops = 0;
    for (const OpenConstruct& c : open_) loops += c.kind == OpenConstruct::Kind::kLoop;
    if (loops >= 63) {
      *error = "loops nested too deep";
      return false;
    }
    RecordOut record;
    if (!ExpressionRecord(*count, 0, NumericSelector(*count), 0, &record, error)) return false;
    size_t index = NextIndex();
    Emit(kLoop).records = {record, MakeRecord(kLoopEndId, 1, 0, 0, 0)};
    open_.push_back({OpenConstruct::Kind::kLoop, line_, index});
    return true;
  }

  bool CloseLoop(const std::vector<Token>& t, std::string* error) {
    if (open_.empty() || open_.back().kind != OpenConstruct::Kind::kLoop) {
      *error = "LOOPEND without an open LOOP";
      return false;
    }
    if (!ExpectEnd(t, 1, error)) return false;
    size_t opener = open_.back().opener;
    open_.pop_back();
    size_t end = NextIndex();
    Emit(kLoopEnd);
    SetRecordLength(&script_->instructions[opener].records[1], uint32_t(end));
    return true;
  }

  // BREAK / CONTINUE: leave or restart the innermost LOOP or WHILE. A LOOP is left with
  // LOOPBREAK 1 (which also drops the IF blocks opened inside it); a WHILE is a block, so the IF
  // blocks opened inside it count too.
  bool LeaveLoop(const std::vector<Token>& t, bool is_break, std::string* error) {
    if (!ExpectEnd(t, 1, error)) return false;
    int blocks = 0;
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
      if (it->kind == OpenConstruct::Kind::kIf) {
        ++blocks;
        continue;
      }
      bool loop = it->kind == OpenConstruct::Kind::kLoop;
      uint8_t command = loop ? (is_break ? kLoopBreak : kLoopContinue)
                             : (is_break ? kBlockBreak : kBlockContinue);
      int count = loop ? 1 : blocks + 1;
      auto n = std::make_unique<Expr>();
      n->integer = count;
      RecordOut record;
      if (!ExpressionRecord(*n, 0, 1, 0, &record, error)) return false;
      Emit(command).records = {record};
      return true;
    }
    *error = std::string(is_break ? "BREAK" : "CONTINUE") + " outside LOOP and WHILE";
    return false;
  }

  // --- assignments (LET) -----------------------------------------------------------------------
  bool Assignment(const std::vector<Token>& t, std::string* error) {
    size_t pos = 0;
    auto target = Parse(t, &pos, error);
    if (!target) return false;
    int op = AssignmentCode(t[pos]);
    if (op < 0) {
      *error = t[pos].kind == TokenKind::kEnd
                   ? "assignment operator expected"
                   : "assignment operator expected near '" + t[pos].text + "'";
      return false;
    }
    ++pos;
    auto value = Parse(t, &pos, error);
    if (!value) return false;
    if (!ExpectEnd(t, pos, error)) return false;
    return EmitLet(*target, uint8_t(op), *value, error);
  }

  bool EmitLet(const Expr& target, uint8_t op, const Expr& value, std::string* error) {
    if (!IsVariableReference(target)) {
      *error = "the target of an assignment must be a variable or an element";
      return false;
    }
    ValueType type = target.variable->type;
    bool text = type == ValueType::kString;
    if ((value.type == ValueType::kString) != text) {
      *error = "cannot assign " + std::string(text ? "a number to the text " : "a text to the ") +
               (text ? "" : std::string(ValueTypeName(type)) + " ") + "variable " +
               ShownName(*target.variable);
      return false;
    }
    if (text && op > 1) {
      *error = "texts take only = and +=";
      return false;
    }
    if (target.kind == Expr::Kind::kWhole && op != 0) {
      *error = "a whole variable takes only = (every element gets the value)";
      return false;
    }
    uint8_t target_selector = type == ValueType::kInteger ? 1 : type == ValueType::kReal ? 2 : 3;
    uint8_t value_selector = text                       ? TextSelector(value)
                             : type == ValueType::kReal ? 2
                                                        : NumericSelector(value);
    RecordOut r1, r2;
    if (!ExpressionRecord(target, 0, target_selector, op, &r1, error)) return false;
    if (!ExpressionRecord(value, 1, value_selector, 0, &r2, error)) return false;
    Emit(kLet).records = {r1, r2};
    return true;
  }

  static std::string ShownName(const VariableInfo& v) {
    return v.name.empty() ? "@" + std::to_string(v.number) : v.name;
  }

  // --- commands with arguments -----------------------------------------------------------------
  struct GivenArgument {
    int id;
    int op;
    std::unique_ptr<Expr> expr;
  };

  static const script::ArgumentSpec* FindArgument(int command, const std::string& upper) {
    for (const auto& a : script::CommandCatalog()[size_t(command)].args) {
      if (a.name && *a.name && Upper(a.name) == upper) return &a;
    }
    return nullptr;
  }
  // Only arguments with a keyword: the catalogue's unnamed placeholders take no values.
  static const script::ArgumentSpec* ArgumentById(int command, int id) {
    for (const auto& a : script::CommandCatalog()[size_t(command)].args) {
      if (a.id == id && a.name && *a.name) return &a;
    }
    return nullptr;
  }

  bool Command(int command, const std::vector<Token>& t, std::string* error) {
    const auto& spec = script::CommandCatalog()[size_t(command)];
    if (command == kMessageEnd) return MessageEnd(t, error);
    if (command == kIf || command == kElseIf || command == kLoop || command == kIfEnd ||
        command == kLoopEnd) {
      *error = std::string(spec.name) + " is written in its structured form";
      return false;
    }
    std::vector<GivenArgument> given;
    int positional = 0;
    // GOSUB and RETURN route positional values by type to the next parameter or result.
    int next_int = 0, next_real = 0, next_str = 0;
    size_t pos = 1;
    while (t[pos].kind != TokenKind::kEnd) {
      if (IsPunct(t[pos], ",")) {
        ++pos;
        continue;
      }
      if (t[pos].kind == TokenKind::kIdentifier && AssignmentCode(t[pos + 1]) >= 0) {
        const script::ArgumentSpec* arg = FindArgument(command, Upper(t[pos].text));
        if (!arg) {
          *error = std::string(spec.name) + " has no argument " + t[pos].text;
          return false;
        }
        int op = AssignmentCode(t[pos + 1]);
        if (op > 4 && command != kLet) {
          *error = "only LET takes the operator " + t[pos + 1].text;
          return false;
        }
        pos += 2;
        auto e = Parse(t, &pos, error);
        if (!e) return false;
        given.push_back({arg->id, op, std::move(e)});
        continue;
      }
      auto e = Parse(t, &pos, error);
      if (!e) return false;
      int id = positional++;
      if (command == kGosub && id > 0) {
        id = RoutedId(*e, 1, &next_int, &next_real, &next_str);
      } else if (command == kReturn) {
        id = RoutedId(*e, 0, &next_int, &next_real, &next_str);
      }
      if (id < 0) {
        *error = std::string("too many ") + ValueTypeName(e->type) + " values for " + spec.name;
        return false;
      }
      if (!ArgumentById(command, id)) {
        *error =
            std::string(spec.name) + " takes no argument at position " + std::to_string(positional);
        return false;
      }
      given.push_back({id, 0, std::move(e)});
    }
    return EmitCommand(command, given, error);
  }

  // The id of the next parameter (GOSUB, first = 1) or result (RETURN, first = 0) of e's type.
  static int RoutedId(const Expr& e, int first, int* ints, int* reals, int* strs) {
    int* counter = e.type == ValueType::kString ? strs : e.type == ValueType::kReal ? reals : ints;
    int base = first + (e.type == ValueType::kString ? 32 : e.type == ValueType::kReal ? 16 : 0);
    if (*counter >= 16) return -1;
    return base + (*counter)++;
  }

  bool EmitCommand(int command, std::vector<GivenArgument>& given, std::string* error) {
    const auto& spec = script::CommandCatalog()[size_t(command)];
    bool positional_records =
        command == kLet || command == kDimInt || command == kDimReal || command == kDimStr;
    if (positional_records) {
      // These read their operands by record position: target first, value second.
      std::stable_sort(given.begin(), given.end(),
                       [](const GivenArgument& a, const GivenArgument& b) { return a.id < b.id; });
      if (given.size() != 2 || given[0].id != 0 || given[1].id != 1) {
        *error = std::string(spec.name) + " needs VAR and VALUE";
        return false;
      }
      if (command == kLet)
        return EmitLet(*given[0].expr, uint8_t(given[0].op), *given[1].expr, error);
      return EmitDim(command, *given[0].expr, *given[1].expr, error);
    }
    std::vector<RecordOut> records;
    for (GivenArgument& g : given) {
      const script::ArgumentSpec* arg = ArgumentById(command, g.id);
      RecordOut r;
      if (!ArgumentRecord(command, *arg, g, &r, error)) return false;
      records.push_back(r);
    }
    if (records.size() > 255) {
      *error = "too many arguments";
      return false;
    }
    InstructionOut& ins = Emit(uint8_t(command));
    ins.records = std::move(records);
    if (command == kGosub || command == kReturn) ins.descriptor = CountDescriptor(command, given);
    return true;
  }

  static uint16_t CountDescriptor(int command, const std::vector<GivenArgument>& given) {
    int first = command == kGosub ? 1 : 0;  // id of integer parameter 1 or result 1
    int counts[3] = {0, 0, 0};
    for (const GivenArgument& g : given) {
      int rel = g.id - first;
      if (rel < 0 || rel >= 48) continue;
      counts[rel / 16] = std::max(counts[rel / 16], rel % 16 + 1);
    }
    return PackCountDescriptor(counts[0], counts[1], counts[2]);
  }

  bool ArgumentRecord(int command, const script::ArgumentSpec& arg, const GivenArgument& g,
                      RecordOut* out, std::string* error) {
    const auto& spec = script::CommandCatalog()[size_t(command)];
    const Expr& e = *g.expr;
    std::string shown = std::string(spec.name) + " " + arg.name;
    bool is_text = e.type == ValueType::kString;
    NoteLabelUse(command, arg.id, e);
    if (command == kMessageLiteral && arg.id == 0) return LiteralRecord(e, out, error);
    uint8_t selector;
    switch (arg.value_kind) {
      case 0:  // numeric
        if (is_text && !IsVariableReference(e)) {
          *error = shown + " takes a number";
          return false;
        }
        selector = NumericSelector(e);
        break;
      case 1:  // text
        if (!is_text && !IsVariableReference(e)) {
          *error = shown + " takes a text (convert numbers with str())";
          return false;
        }
        selector = TextSelector(e);
        break;
      default:
        selector = is_text ? TextSelector(e) : NumericSelector(e);
        if (command == kMessageText && selector == 4) {
          *error = "MESSAGETEXT computes texts with integers; give the real value on its own";
          return false;
        }
    }
    return ExpressionRecord(e, arg.id, selector, uint8_t(g.op), out, error);
  }

  // MESSAGELITERAL stores its text itself (not a token) where the expression would be.
  bool LiteralRecord(const Expr& e, RecordOut* out, std::string* error) {
    ConstantValue v;
    if (!EvaluateConstant(e, &v, error) || v.type != ValueType::kString) {
      *error = "MESSAGELITERAL takes a constant text";
      return false;
    }
    uint32_t offset = uint32_t(script_->expressions.size());
    script_->expressions.insert(script_->expressions.end(), v.text.begin(), v.text.end());
    *out = MakeRecord(0, 3, 0, uint32_t(v.text.size()), offset);
    return true;
  }

  void NoteLabelUse(int command, int id, const Expr& e) {
    bool jump = (command == kGoto || command == kGosub) && id == 0;
    bool task = command == kTaskStart && id == kTaskStartLabelId;
    if (!(jump || task) || e.kind != Expr::Kind::kString) return;
    label_uses_.push_back(
        {e.text, (e.from_label ? "*" : "") + platform::Cp932ToUtf8Lossy(e.text), source_, line_});
  }

  bool EmitDim(int command, const Expr& target, const Expr& value, std::string* error) {
    if (!IsVariableReference(target) || target.kind == Expr::Kind::kWhole) {
      *error = "the first operand of a declaration command is a variable with its sizes";
      return false;
    }
    ValueType want = command == kDimInt    ? ValueType::kInteger
                     : command == kDimReal ? ValueType::kReal
                                           : ValueType::kString;
    if ((value.type == ValueType::kString) != (want == ValueType::kString)) {
      *error = std::string(script::CommandCatalog()[size_t(command)].name) +
               (want == ValueType::kString ? " takes a text value" : " takes a number value");
      return false;
    }
    uint8_t selector = want == ValueType::kString ? 3 : NumericSelector(value);
    RecordOut r1, r2;
    if (!ExpressionRecord(target, 0, 1, 0, &r1, error)) return false;
    if (!ExpressionRecord(value, 1, selector, 0, &r2, error)) return false;
    Emit(uint8_t(command)).records = {r1, r2};
    return true;
  }

  // MESSAGEEND [number [sub-number]]: two int32 in the first 8 bytes of its one record.
  bool MessageEnd(const std::vector<Token>& t, std::string* error) {
    size_t pos = 1;
    int64_t values[2] = {message_number_ + 1, 0};
    for (int i = 0; i < 2 && t[pos].kind != TokenKind::kEnd; ++i) {
      if (IsPunct(t[pos], ",")) ++pos;
      auto e = Parse(t, &pos, error);
      if (!e) return false;
      ConstantValue v;
      if (!EvaluateConstant(*e, &v, error) || v.type != ValueType::kInteger ||
          v.integer < std::numeric_limits<int32_t>::min() ||
          v.integer > std::numeric_limits<int32_t>::max()) {
        *error = "MESSAGEEND takes constant 32-bit message numbers";
        return false;
      }
      values[i] = v.integer;
    }
    if (!ExpectEnd(t, pos, error)) return false;
    message_number_ = values[0];
    RecordOut r;
    for (int i = 0; i < 4; ++i) {
      r.bytes[i] = uint8_t(uint32_t(values[0]) >> (8 * i));
      r.bytes[4 + i] = uint8_t(uint32_t(values[1]) >> (8 * i));
    }
    Emit(kMessageEnd).records = {r};
    return true;
  }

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

}  // namespace

uint16_t PackCountDescriptor(int integers, int reals, int strings) {
  return uint16_t((integers & 31) << 3 | (reals >> 2 & 7) | (reals & 3) << 14 |
                  (strings & 31) << 9);
}

bool Assemble(const std::vector<SourceFile>& sources, AssembledGame* out, std::string* error) {
  *out = AssembledGame();
  if (sources.empty()) {
    *error = "no script sources\n";
    return false;
  }
  if (sources.size() > 65535) {
    *error = "too many scripts\n";
    return false;
  }
  return Assembler(sources).Run(out, error);
}

}  // namespace corvane::assembler
