// A readable listing of assembled scripts (corvane-asm --list): every instruction with its line,
// command, descriptor and argument records, and every expression as its postfix tokens.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "asm/assembler.h"

namespace corvane::assembler {

// "H 1000 B 2 + M \"text\"": one word per token; malformed bytes end with "<bad token>".
std::string DescribeTokens(const uint8_t* bytes, size_t size);

std::string ListGame(const AssembledGame& game);

}  // namespace corvane::assembler
