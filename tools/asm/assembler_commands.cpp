// Assignments and commands with keyword and positional arguments.
#include <limits>

#include "asm/assembler_internal.h"
#include "platform/encoding.h"

namespace corvane::assembler::internal {

// Assignment lines have no command word, so parsing starts at token 0. The target is parsed as an
// ordinary expression, and EmitLet decides whether it can be assigned.
bool Assembler::Assignment(const std::vector<Token>& t, std::string* error) {
  size_t pos = 0;
  auto target = Parse(t, &pos, error);
  if (!target) return false;
  // AssignmentCode gives the operator's index in its table: "=" is 0, "+=" is 1, through "^=" at
  // 8. Anything else left after the target, including the end of the line, yields -1.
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

// Emits a LET with two records. The target has id 0 and carries the operator, and the value has id
// 1 with operator 0. Every check runs before any expression is compiled into the script.
bool Assembler::EmitLet(const Expr& target, uint8_t op, const Expr& value, std::string* error) {
  if (!IsVariableReference(target)) {
    *error = "the target of an assignment must be a variable or an element";
    return false;
  }
  ValueType type = target.variable->type;
  bool text = type == ValueType::kString;
  // Integer and real values mix freely. Only the text-or-number split has to match between target
  // and value.
  if ((value.type == ValueType::kString) != text) {
    *error = "cannot assign " + std::string(text ? "a number to the text " : "a text to the ") +
             (text ? "" : std::string(ValueTypeName(type)) + " ") + "variable " +
             ShownName(*target.variable);
    return false;
  }
  // Operator codes 0 and 1 are "=" and "+=", so this rejects every other compound operator on
  // texts.
  if (text && op > 1) {
    *error = "texts take only = and +=";
    return false;
  }
  if (target.kind == Expr::Kind::kWhole && op != 0) {
    *error = "a whole variable takes only = (every element gets the value)";
    return false;
  }
  // The target selector follows the variable's own type. For a value assigned to a real target,
  // the selector is fixed at 2. An integer target takes 1 or 2 depending on whether the value
  // needs real arithmetic; for example, int x = 1.5 * y gives target 1 and value 2.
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

// This is a linear, case-insensitive search of the command's catalogue entries. The caller passes
// the name already uppercased. Entries with a null or empty name are skipped, so they can never be
// matched by keyword.
const script::ArgumentEntry* Assembler::FindArgument(int command, const std::string& upper) {
  for (const auto& a : script::CommandCatalog()[size_t(command)].args) {
    if (a.name && *a.name && Upper(a.name) == upper) return &a;
  }
  return nullptr;
}

const script::ArgumentEntry* Assembler::ArgumentById(int command, int id) {
  for (const auto& a : script::CommandCatalog()[size_t(command)].args) {
    if (a.id == id && a.name && *a.name) return &a;
  }
  return nullptr;
}

// t[0] is the command word, so the arguments start at token 1. Commas are skipped wherever they
// appear. An identifier directly followed by an assignment operator is a keyword argument;
// anything else is the next positional value.
bool Assembler::Command(int command, const std::vector<Token>& t, std::string* error) {
  const auto& item = script::CommandCatalog()[size_t(command)];
  // MESSAGEEND is dispatched before the structured-form check. It takes only constant numbers,
  // which MessageEnd parses itself.
  if (command == kMessageEnd) return MessageEnd(t, error);
  if (command == kIf || command == kElseIf || command == kLoop || command == kIfEnd ||
      command == kLoopEnd) {
    *error = std::string(item.name) + " is written in its structured form";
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
      const script::ArgumentEntry* arg = FindArgument(command, Upper(t[pos].text));
      if (!arg) {
        *error = std::string(item.name) + " has no argument " + t[pos].text;
        return false;
      }
      int op = AssignmentCode(t[pos + 1]);
      // Codes 5 to 8 are "%=", "&=", "|=" and "^=". Codes 0 to 4 are accepted on a keyword
      // argument of any command.
      if (op > 4 && command != kLet) {
        *error = "only LET takes the operator " + t[pos + 1].text;
        return false;
      }
      pos += 2;
      auto e = Parse(t, &pos, error);
      if (!e) return false;
      // Keyword arguments do not advance the positional counter. In "CMD a, X=1, b", the value b
      // is still position 1.
      given.push_back({arg->id, op, std::move(e)});
      continue;
    }
    auto e = Parse(t, &pos, error);
    if (!e) return false;
    // Positional values take ids 0, 1, 2 and so on. For GOSUB, the first value (id 0) keeps that
    // id and every later one is routed by type. For RETURN, all values are routed.
    int id = positional++;
    if (command == kGosub && id > 0) {
      // Example: GOSUB label, 5, 2.5, "a", 7 gives ids 0, 1, 17, 33 and 2. The integers fill 1, 2,
      // and so on, the reals start at 17, and the texts start at 33.
      id = RoutedId(*e, 1, &next_int, &next_real, &next_str);
    } else if (command == kReturn) {
      id = RoutedId(*e, 0, &next_int, &next_real, &next_str);
    }
    if (id < 0) {
      *error = std::string("too many ") + ValueTypeName(e->type) + " values for " + item.name;
      return false;
    }
    // positional was already incremented, so the message reports a 1-based position. For example,
    // a fourth value with no catalogue entry is reported as position 4.
    if (!ArgumentById(command, id)) {
      *error =
          std::string(item.name) + " takes no argument at position " + std::to_string(positional);
      return false;
    }
    given.push_back({id, 0, std::move(e)});
  }
  return EmitCommand(command, given, error);
}

// Each type has 16 consecutive ids: integers at first..first+15, reals at first+16.., and texts at
// first+32... The counter advances only on success, so a 17th value of one type returns -1.
int Assembler::RoutedId(const Expr& e, int first, int* ints, int* reals, int* strs) {
  int* counter = e.type == ValueType::kString ? strs : e.type == ValueType::kReal ? reals : ints;
  int base = first + (e.type == ValueType::kString ? 32 : e.type == ValueType::kReal ? 16 : 0);
  if (*counter >= 16) return -1;
  return base + (*counter)++;
}

// LET and the DIM commands must end up with exactly ids 0 and 1. Other commands emit one record
// per given argument, in the order they were written rather than sorted by id.
bool Assembler::EmitCommand(int command, std::vector<GivenArgument>& given, std::string* error) {
  const auto& item = script::CommandCatalog()[size_t(command)];
  bool positional_records =
      command == kLet || command == kDimInt || command == kDimReal || command == kDimStr;
  if (positional_records) {
    // These read their operands by record position: target first, value second.
    std::stable_sort(given.begin(), given.end(),
                     [](const GivenArgument& a, const GivenArgument& b) { return a.id < b.id; });
    // The sort puts the ids in order, so "VALUE=..., VAR=..." is accepted just as "VAR=...,
    // VALUE=..." is. A missing or repeated id fails here.
    if (given.size() != 2 || given[0].id != 0 || given[1].id != 1) {
      *error = std::string(item.name) + " needs VAR and VALUE";
      return false;
    }
    if (command == kLet)
      return EmitLet(*given[0].expr, uint8_t(given[0].op), *given[1].expr, error);
    return EmitDim(command, *given[0].expr, *given[1].expr, error);
  }
  std::vector<RecordOut> records;
  for (GivenArgument& g : given) {
    // Command already checked every id against ArgumentById, so arg is not null on that path.
    const script::ArgumentEntry* arg = ArgumentById(command, g.id);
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
  // The descriptor is set only for GOSUB and RETURN, whose records come from typed routing or from
  // keywords.
  if (command == kGosub || command == kReturn) ins.descriptor = CountDescriptor(command, given);
  return true;
}

// rel runs 0-15 for integers, 16-31 for reals and 32-47 for texts. Each count is the highest slot
// used plus one, not the number of values. Example: GOSUB ids 1, 2 and 17 give rel 0, 1 and 16, so
// the counts are {2, 1, 0}. The label at id 0 gives rel -1 and is skipped.
uint16_t Assembler::CountDescriptor(int command, const std::vector<GivenArgument>& given) {
  int first = command == kGosub ? 1 : 0;  // id of integer parameter 1 or result 1
  int counts[3] = {0, 0, 0};
  for (const GivenArgument& g : given) {
    int rel = g.id - first;
    if (rel < 0 || rel >= 48) continue;
    counts[rel / 16] = std::max(counts[rel / 16], rel % 16 + 1);
  }
  return PackCountDescriptor(counts[0], counts[1], counts[2]);
}

// The catalogue's value_kind 0 means a number, 1 means a text, and anything else means either. In
// the first two cases, a variable reference of the other kind is let through and gets the selector
// of its own type.
bool Assembler::ArgumentRecord(int command, const script::ArgumentEntry& arg,
                               const GivenArgument& g, RecordOut* out, std::string* error) {
  const auto& item = script::CommandCatalog()[size_t(command)];
  const Expr& e = *g.expr;
  std::string shown = std::string(item.name) + " " + arg.name;
  bool is_text = e.type == ValueType::kString;
  // The label use is recorded before any check, so a literal target is checked even if this record
  // later fails.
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
      // Selector 4 is a text expression that needs real arithmetic, which MESSAGETEXT rejects.
      if (command == kMessageText && selector == 4) {
        *error = "MESSAGETEXT computes texts with integers; give the real value on its own";
        return false;
      }
  }
  return ExpressionRecord(e, arg.id, selector, uint8_t(g.op), out, error);
}

// Any evaluation error is replaced by the one generic message. The text's bytes are stored
// directly in the expression section, and the record's length and offset point at them with
// selector 3.
bool Assembler::LiteralRecord(const Expr& e, RecordOut* out, std::string* error) {
  ConstantValue v;
  if (!EvaluateConstant(e, &v, error) || v.type != ValueType::kString) {
    *error = "MESSAGELITERAL takes a constant text";
    return false;
  }
  // The offset is read before the insert, so it points at the first byte of this text.
  uint32_t offset = uint32_t(script_->expressions.size());
  script_->expressions.insert(script_->expressions.end(), v.text.begin(), v.text.end());
  *out = MakeRecord(0, 3, 0, uint32_t(v.text.size()), offset);
  return true;
}

// Only literal string targets are recorded, so a label name computed from an expression is not
// checked. The name is kept as given for the lookup in label_names_, and the code page 932 text is
// converted to UTF-8 only for the error message.
void Assembler::NoteLabelUse(int command, int id, const Expr& e) {
  bool jump = (command == kGoto || command == kGosub) && id == 0;
  bool task = command == kTaskStart && id == kTaskStartLabelId;
  if (!(jump || task) || e.kind != Expr::Kind::kString) return;
  label_uses_.push_back(
      {e.text, (e.from_label ? "*" : "") + platform::Cp932ToUtf8Lossy(e.text), source_, line_});
}

bool Assembler::EmitDim(int command, const Expr& target, const Expr& value, std::string* error) {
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
  // DIMINT and DIMREAL both choose 1 or 2 from the value expression. The target record above
  // always uses selector 1.
  uint8_t selector = want == ValueType::kString ? 3 : NumericSelector(value);
  RecordOut r1, r2;
  if (!ExpressionRecord(target, 0, 1, 0, &r1, error)) return false;
  if (!ExpressionRecord(value, 1, selector, 0, &r2, error)) return false;
  Emit(uint8_t(command)).records = {r1, r2};
  return true;
}

// The defaults are the previous message number plus one and a sub-number of 0. For example, after
// MESSAGEEND 10, a bare MESSAGEEND gets 11 and 0. Each value may be preceded by one comma.
bool Assembler::MessageEnd(const std::vector<Token>& t, std::string* error) {
  size_t pos = 1;
  int64_t values[2] = {message_number_ + 1, 0};
  // At most two values are read. A third one is left in place, so ExpectEnd reports it.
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
  // Both values are stored little-endian, the number in bytes 0-3 and the sub-number in bytes 4-7.
  // A negative value is stored as its two's-complement bit pattern.
  for (int i = 0; i < 4; ++i) {
    r.bytes[i] = uint8_t(uint32_t(values[0]) >> (8 * i));
    r.bytes[4 + i] = uint8_t(uint32_t(values[1]) >> (8 * i));
  }
  Emit(kMessageEnd).records = {r};
  return true;
}

}  // namespace corvane::assembler::internal
