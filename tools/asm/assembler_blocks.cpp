// IF/ELSEIF/ELSE/IFEND, WHILE/WEND, LOOP/LOOPEND, BREAK and CONTINUE lowered to the VM's block and
// loop commands with the jump targets they read.
#include "asm/assembler_internal.h"

namespace corvane::assembler::internal {

bool Assembler::Condition(const std::vector<Token>& t, std::unique_ptr<Expr>* cond,
                          std::string* error) {
  size_t pos = 1;
  // An optional "COND =" prefix is skipped, so "IF COND = x" and "IF x" parse the same.
  if (t[1].kind == TokenKind::kIdentifier && Upper(t[1].text) == "COND" && IsPunct(t[2], "=")) {
    pos = 3;
  }
  *cond = Parse(t, &pos, error);
  if (!*cond) return false;
  // Only a numeric condition is accepted. A plain string result is rejected here.
  if ((*cond)->type == ValueType::kString) {
    *error = "a condition must be a number (compare texts with == or !=)";
    return false;
  }
  return ExpectEnd(t, pos, error);
}

bool Assembler::OpenIf(const std::vector<Token>& t, bool is_while, std::string* error) {
  std::unique_ptr<Expr> cond;
  if (!Condition(t, &cond, error)) return false;
  RecordOut record;
  if (!ExpressionRecord(*cond, 0, NumericSelector(*cond), 0, &record, error)) return false;
  // The 127 limit counts every open construct, including LOOPs and WHILEs.
  if (open_.size() >= 127) {
    *error = "blocks nested too deep";
    return false;
  }
  // NextIndex is read before Emit, so index is the position of this IF instruction. Later clauses
  // and the closer patch its records by that position.
  size_t index = NextIndex();
  InstructionOut& ins = Emit(kIf);
  // The second record holds the next-clause target, filled in by PatchNext. The third holds the
  // end target, filled in by CloseIf.
  ins.records = {record, MakeRecord(kIfNextId, 1, 0, 0, 0), MakeRecord(kIfEndId, 1, 0, 0, 0)};
  OpenConstruct c{is_while ? OpenConstruct::Kind::kWhile : OpenConstruct::Kind::kIf, line_, index};
  // A WHILE keeps -1 because ELSEIF and ELSE only accept an innermost IF.
  c.last_clause = is_while ? -1 : int64_t(index);
  open_.push_back(c);
  return true;
}

// Only the innermost construct is checked, so an ELSE inside a LOOP inside an IF is rejected.
OpenConstruct* Assembler::InnermostIf(const char* word, std::string* error) {
  if (open_.empty() || open_.back().kind != OpenConstruct::Kind::kIf) {
    *error = std::string(word) + " without an open IF";
    return nullptr;
  }
  return &open_.back();
}

bool Assembler::ElseIf(const std::vector<Token>& t, std::string* error) {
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
  // Closes the previous clause before the new clause instruction.
  Emit(kBranchEnd);
  size_t index = NextIndex();
  Emit(kElseIf).records = {record, MakeRecord(kIfNextId, 1, 0, 0, 0)};
  // Links the previous clause's next-clause target to this new clause.
  PatchNext(c, index);
  c->last_clause = int64_t(index);
  return true;
}

bool Assembler::Else(const std::vector<Token>& t, std::string* error) {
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
  // After ELSE there is no clause left whose next target needs patching.
  c->last_clause = -1;
  c->has_else = true;
  return true;
}

bool Assembler::CloseIf(const std::vector<Token>& t, bool is_while, std::string* error) {
  auto want = is_while ? OpenConstruct::Kind::kWhile : OpenConstruct::Kind::kIf;
  if (open_.empty() || open_.back().kind != want) {
    *error = is_while ? "WEND without an open WHILE" : "IFEND without an open IF";
    return false;
  }
  if (!ExpectEnd(t, 1, error)) return false;
  OpenConstruct c = open_.back();
  open_.pop_back();
  // A WHILE body ends with a block continue, so it goes back to the test. An IF clause ends with a
  // branch end.
  Emit(is_while ? kBlockContinue : kBranchEnd);
  size_t end = NextIndex();
  Emit(kIfEnd);
  // The end target is stored in the length field of the opener's third record.
  SetRecordLength(&script_->instructions[c.opener].records[2], uint32_t(end));
  return true;
}

bool Assembler::OpenLoop(const std::vector<Token>& t, std::string* error) {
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
  // Only open LOOPs count toward this limit of 63. IFs and WHILEs do not.
  int loops = 0;
  for (const OpenConstruct& c : open_) loops += c.kind == OpenConstruct::Kind::kLoop;
  if (loops >= 63) {
    *error = "loops nested too deep";
    return false;
  }
  RecordOut record;
  if (!ExpressionRecord(*count, 0, NumericSelector(*count), 0, &record, error)) return false;
  size_t index = NextIndex();
  // The second record's target is patched by CloseLoop to point at the LOOPEND instruction.
  Emit(kLoop).records = {record, MakeRecord(kLoopEndId, 1, 0, 0, 0)};
  open_.push_back({OpenConstruct::Kind::kLoop, line_, index});
  return true;
}

bool Assembler::CloseLoop(const std::vector<Token>& t, std::string* error) {
  if (open_.empty() || open_.back().kind != OpenConstruct::Kind::kLoop) {
    *error = "LOOPEND without an open LOOP";
    return false;
  }
  if (!ExpectEnd(t, 1, error)) return false;
  size_t opener = open_.back().opener;
  open_.pop_back();
  size_t end = NextIndex();
  Emit(kLoopEnd);
  // The opener's index was saved before pop_back, because the popped element is gone.
  SetRecordLength(&script_->instructions[opener].records[1], uint32_t(end));
  return true;
}

bool Assembler::LeaveLoop(const std::vector<Token>& t, bool is_break, std::string* error) {
  if (!ExpectEnd(t, 1, error)) return false;
  int blocks = 0;
  // Walks from the innermost construct outward, skipping IFs, until the first LOOP or WHILE.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    if (it->kind == OpenConstruct::Kind::kIf) {
      ++blocks;
      continue;
    }
    bool loop = it->kind == OpenConstruct::Kind::kLoop;
    uint8_t command =
        loop ? (is_break ? kLoopBreak : kLoopContinue) : (is_break ? kBlockBreak : kBlockContinue);
    // A WHILE is itself a block, so its count includes the IFs passed plus one. For example, BREAK
    // inside two IFs inside a WHILE emits a block break with 3. Inside a LOOP the count stays 1.
    int count = loop ? 1 : blocks + 1;
    auto n = std::make_unique<Expr>();
    n->integer = count;
    RecordOut record;
    // Selector 1 stores the count as an integer expression.
    if (!ExpressionRecord(*n, 0, 1, 0, &record, error)) return false;
    Emit(command).records = {record};
    return true;
  }
  *error = std::string(is_break ? "BREAK" : "CONTINUE") + " outside LOOP and WHILE";
  return false;
}

}  // namespace corvane::assembler::internal
