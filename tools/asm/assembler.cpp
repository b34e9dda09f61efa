// The assembler's passes over the sources, labels and the instructions they emit.
#include <limits>

#include "asm/assembler_internal.h"
#include "platform/encoding.h"

namespace corvane::assembler::internal {

// System variables are written as declarations first, so the sources' declarations follow them in
// the output.
bool Assembler::Run(AssembledGame* out, std::string* error) {
  out_ = out;
  for (const VariableInfo& v : SystemVariables()) {
    DeclarationOut d;
    d.variable = v;
    out_->declarations.push_back(d);
  }
  // Pass 1 runs over every source before any instruction is emitted, so a script can use variables
  // declared in a later source. Both passes stop early once kMaxErrors errors are collected.
  for (size_t s = 0; s < sources_.size() && errors_.size() < kMaxErrors; ++s) {
    ScanDeclarations(s);
  }
  for (size_t s = 0; s < sources_.size() && errors_.size() < kMaxErrors; ++s) {
    AssembleScript(s);
  }
  // Runs after all scripts because label_names_ is never cleared between scripts. A label can be
  // defined in any script.
  CheckLabelUses();
  // next_variable_ is the next free number, so the highest one used is one less.
  out_->highest_variable = next_variable_ - 1;
  if (errors_.empty()) return true;
  error->clear();
  // Joins the collected messages one per line, in the order they were reported.
  for (const std::string& e : errors_) *error += e + "\n";
  return false;
}

// Script entries are appended in the order this is called, so the script number equals the source
// index.
void Assembler::AssembleScript(size_t source) {
  ScriptOut script;
  // A name that cannot be converted exactly to code page 932 still gets a lossy conversion rather
  // than failing.
  if (!platform::Utf8ToCp932(sources_[source].name, &script.name)) {
    script.name = platform::Utf8ToCp932Lossy(sources_[source].name);
  }
  // script_ points at this local ScriptOut while its lines are processed. Emit and
  // ExpressionRecord write through it.
  script_ = &script;
  source_ = source;
  // Open blocks and loops do not carry across scripts. They are cleared per script and reported
  // below if still open.
  open_.clear();
  message_number_ = 0;
  ForEachLine(source, [&](int line, const std::vector<Token>* tokens, const std::string* why) {
    line_ = line;
    // Null tokens mean the line could not be tokenized, and why holds the reason.
    if (!tokens) {
      Error(source, line, *why);
      return;
    }
    std::string message;
    if (!Statement(*tokens, &message)) Error(source, line, message);
  });
  // Each construct left open is reported at the line that opened it, not at the end of the file.
  for (const OpenConstruct& c : open_) {
    const char* what = c.kind == OpenConstruct::Kind::kLoop    ? "LOOP without LOOPEND"
                       : c.kind == OpenConstruct::Kind::kWhile ? "WHILE without WEND"
                                                               : "IF without IFEND";
    Error(source, c.line, what);
  }
  out_->scripts.push_back(std::move(script));
  // Reset because the ScriptOut it pointed at has just been moved away and goes out of scope.
  script_ = nullptr;
}

bool Assembler::Statement(const std::vector<Token>& t, std::string* error) {
  // A line starting with '*' defines a label.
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
    // The line has the shape of an assignment when the second token is an assignment operator or
    // '['.
    bool assignment = AssignmentCode(t[1]) >= 0 || IsPunct(t[1], "[");
    Lookup lookup = LookupFor(source_);
    // A known variable in assignment form takes priority over a command of the same name.
    // Otherwise a command name wins.
    if (!(assignment && lookup.FindVariable(t[0].text))) {
      int command = FindCommand(word);
      if (command >= 0) return Command(command, t, error);
      // A line in assignment form that names neither a variable nor a command still goes to
      // Assignment, which then reports its own error.
      if (!assignment) {
        *error = "unknown command " + t[0].text;
        return false;
      }
    }
  }
  // Lines whose first token is not an identifier also end up here.
  return Assignment(t, error);
}

int Assembler::FindCommand(const std::string& upper) {
  // Built once, on the first call, from the command catalog. Null and empty names are skipped, and
  // a later entry with the same upper-cased name overwrites an earlier one.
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

bool Assembler::DefineLabel(const std::vector<Token>& t, std::string* error) {
  // The identifier must follow '*' with no space in between and end the line.
  if (t[1].kind != TokenKind::kIdentifier || t[1].space_before || t[2].kind != TokenKind::kEnd) {
    *error = "a label line is '*NAME' alone";
    return false;
  }
  LabelOut label;
  // The 255-byte limit applies to the code page 932 bytes, not to the UTF-8 text.
  if (!platform::Utf8ToCp932(t[1].text, &label.name) || label.name.size() > 255) {
    *error = "label name " + t[1].text + " cannot be stored (code page 932, 255 bytes)";
    return false;
  }
  // label_names_ spans all scripts, so reusing a name in another script is also rejected.
  if (!label_names_.insert(label.name).second) {
    *error = "label *" + t[1].text + " is defined twice";
    return false;
  }
  // The index of the next instruction to be emitted, so the label points at the statement that
  // follows it.
  label.instruction = int32_t(script_->instructions.size());
  label.script = uint16_t(source_);
  // LOOPs count toward loop_depth; IF and WHILE both count toward block_depth.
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

InstructionOut& Assembler::Emit(uint8_t command) {
  InstructionOut ins;
  ins.command = command;
  ins.line = line_;
  script_->instructions.push_back(std::move(ins));
  // The reference points into the vector and is only valid until the next push_back, so callers
  // fill it in at once.
  return script_->instructions.back();
}

bool Assembler::ExpressionRecord(const Expr& e, uint8_t id, uint8_t selector, uint8_t op,
                                 RecordOut* out, std::string* error) {
  std::vector<uint8_t> bytes;
  // Selectors 2 and 4 emit the expression as real; the others emit it as integer.
  bool real = selector == 2 || selector == 4;
  if (!EmitExpression(e, real, &bytes, error)) return false;
  // Bytes are appended to the script's shared expression pool. For example, with 40 bytes already
  // in the pool and a 6-byte expression, the record gets offset 40 and length 6.
  uint32_t offset = uint32_t(script_->expressions.size());
  script_->expressions.insert(script_->expressions.end(), bytes.begin(), bytes.end());
  *out = MakeRecord(id, selector, op, uint32_t(bytes.size()), offset);
  return true;
}

}  // namespace corvane::assembler::internal

namespace corvane::assembler {
// For example, 2 integers, 5 reals and 1 string give 16 | 1 | 16384 | 512 = 16913. Integer and
// string counts above 31 are masked off.
uint16_t PackCountDescriptor(int integers, int reals, int strings) {
  return uint16_t((integers & 31) << 3 | (reals >> 2 & 7) | (reals & 3) << 14 |
                  (strings & 31) << 9);
}

bool Assemble(const std::vector<SourceFile>& sources, AssembledGame* out, std::string* error) {
  *out = AssembledGame();
  // The output is cleared first, so a failed call leaves an empty AssembledGame.
  if (sources.empty()) {
    *error = "no script sources\n";
    return false;
  }
  // Script numbers are stored as uint16_t in the label records.
  if (sources.size() > 65535) {
    *error = "too many scripts\n";
    return false;
  }
  return internal::Assembler(sources).Run(out, error);
}

}  // namespace corvane::assembler
