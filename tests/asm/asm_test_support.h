// Shared pieces of the assembler tests: assembling an inline program into memory.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "asm/assembler.h"
#include "asm/file_set.h"

namespace corvane::assembler::test {

// The qvbin files of the given scripts, by file name; fails the test on an assembler error.
inline std::map<std::string, std::vector<uint8_t>> AssembleFiles(
    const std::vector<std::pair<std::string, std::string>>& scripts,
    const ProjectSettings& project = ProjectSettings()) {
  std::vector<SourceFile> sources;
  for (const auto& [name, text] : scripts) sources.push_back({name, text});
  AssembledGame game;
  std::string error;
  std::map<std::string, std::vector<uint8_t>> files;
  if (!Assemble(sources, &game, &error)) {
    ADD_FAILURE() << error;
    return files;
  }
  std::vector<OutputFile> out;
  if (!BuildFileSet(project, game, &out, &error)) {
    ADD_FAILURE() << error;
    return files;
  }
  for (auto& f : out) files[f.name] = std::move(f.bytes);
  return files;
}

// The assembler's messages for a program that must fail.
inline std::string AssembleError(const std::string& text) {
  AssembledGame game;
  std::string error;
  EXPECT_FALSE(Assemble({{"main.qvs", text}}, &game, &error)) << text;
  return error;
}

}  // namespace corvane::assembler::test
