// corvane-asm: assembles a folder of .qvs sources and its project.qvp into a game folder.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "asm/game_folder.h"
#include "asm/listing.h"

// Exit status is 2 when the source folder cannot be read, 1 when assembling or writing fails, and
// 0 on success.
int main(int argc, char** argv) {
  CLI::App app{"corvane-asm: assembles a game's .qvs sources into its qvbin/ file set"};
  std::string source_dir, game_dir, title_word;
  app.add_option("SOURCE_DIR", source_dir, "folder with project.qvp and the .qvs sources")
      ->required();
  app.add_option("-o,--output", game_dir, "game folder to write (qvbin/ is created in it)")
      ->required();
  app.add_option("--title-word", title_word,
                 "word the scripts are scrambled with (overrides project.qvp)");
  bool list = false;
  app.add_flag("--list", list, "print a listing of the assembled instructions");
  CLI11_PARSE(app, argc, argv);

  using namespace corvane::assembler;
  ProjectSettings project;
  std::vector<SourceFile> sources;
  std::string error;
  if (!ReadSourceFolder(source_dir, &project, &sources, &error)) {
    std::fprintf(stderr, "corvane-asm: %s\n", error.c_str());
    return 2;
  }
  // A non-empty --title-word replaces the project file's value, because it is applied after that
  // file has been read.
  if (!title_word.empty()) project.title_word = title_word;
  // The listing assembles the sources on its own; if that fails it prints nothing, and the error
  // surfaces when AssembleToFolder assembles the same sources again.
  if (list) {
    AssembledGame game;
    if (Assemble(sources, &game, &error)) std::fputs(ListGame(game).c_str(), stdout);
  }
  if (!AssembleToFolder(project, sources, game_dir, &error)) {
    std::fprintf(stderr, "%s", error.c_str());
    // A newline is added only when the message does not already end with one.
    if (!error.empty() && error.back() != '\n') std::fputc('\n', stderr);
    return 1;
  }
  return 0;
}
