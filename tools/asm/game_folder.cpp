/*
 * Reads a source folder into project settings and an ordered list of source texts, then assembles
 * those texts and writes the resulting file set to disk. ReadSourceFolder has to fill the settings
 * before AssembleToFolder runs, because the script order and the title word come from them. Each
 * function stops at the first failure and leaves a message naming the offending path in *error.
 */
#include "asm/game_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asm/file_set.h"

namespace corvane::assembler {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes and drops a leading UTF-8 byte order mark. It returns false
// when the file cannot be opened, or when the stream ends in an error state without having reached
// end of file.
bool ReadText(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *out = buffer.str();
  // A UTF-8 byte order mark is not part of the source.
  if (out->compare(0, 3, "\xEF\xBB\xBF") == 0) out->erase(0, 3);
  return static_cast<bool>(in) || in.eof();
}

// Any existing file is truncated. Success is judged only from the stream state after the write, so
// a failed open also gives false.
bool WriteBytes(const fs::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), std::streamsize(size));
  return static_cast<bool>(out);
}

}  // namespace

bool ReadSourceFolder(const std::string& folder, ProjectSettings* project,
                      std::vector<SourceFile>* sources, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = folder + ": not a folder";
    return false;
  }
  fs::path project_path = fs::path(folder) / kProjectFileName;
  // The project file is optional. When it is absent, *project keeps the values it came in with,
  // and errors from the existence check are ignored through ec.
  if (fs::exists(project_path, ec)) {
    std::string text;
    if (!ReadText(project_path, &text)) {
      *error = project_path.string() + ": cannot be read";
      return false;
    }
    if (!ParseProjectFile(text, kProjectFileName, project, error)) return false;
  }
  std::vector<std::string> names = project->scripts;
  // Without a "scripts" list, every regular .qvs file in the folder is taken and sorted bytewise
  // by name, so script numbers do not depend on directory order. For example, b.qvs, a.qvs and
  // A.qvs become A.qvs, a.qvs, b.qvs.
  if (names.empty()) {
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_regular_file() && entry.path().extension() == ".qvs") {
        names.push_back(entry.path().filename().string());
      }
    }
    std::sort(names.begin(), names.end());
  }
  // Reached only when there is no scripts list and the folder holds no .qvs file, because a
  // non-empty list always yields names.
  if (names.empty()) {
    *error = folder + ": no .qvs sources";
    return false;
  }
  // Cleared first, so a read failure part-way leaves only the files read before it.
  sources->clear();
  for (const std::string& name : names) {
    SourceFile file{name, {}};
    if (!ReadText(fs::path(folder) / name, &file.text)) {
      *error = (fs::path(folder) / name).string() + ": cannot be read";
      return false;
    }
    sources->push_back(std::move(file));
  }
  return true;
}

bool AssembleToFolder(const ProjectSettings& project, const std::vector<SourceFile>& sources,
                      const std::string& game_dir, std::string* error) {
  AssembledGame game;
  // The whole file set is built in memory before anything touches the disk, so rejected sources or
  // settings write no file at all.
  if (!Assemble(sources, &game, error)) return false;
  std::vector<OutputFile> files;
  if (!BuildFileSet(project, game, &files, error)) return false;
  std::error_code ec;
  fs::path qvbin = fs::path(game_dir) / "qvbin";
  fs::create_directories(qvbin, ec);
  if (ec) {
    *error = qvbin.string() + ": " + ec.message();
    return false;
  }
  // A failed write stops at that file; files written before it stay on disk.
  for (const OutputFile& f : files) {
    if (!WriteBytes(qvbin / f.name, f.bytes.data(), f.bytes.size())) {
      *error = (qvbin / f.name).string() + ": cannot be written";
      return false;
    }
  }
  fs::path settings = fs::path(game_dir) / kGameSettingsFileName;
  // With the default title word no settings file is written, and any existing corvane.ini is left
  // as it is.
  if (project.title_word != kDefaultTitleWord) {
    // Quoted, so that spaces at the ends of the word survive.
    std::string text = "title_word = \"" + project.title_word + "\"\n";
    if (!WriteBytes(settings, text.data(), text.size())) {
      *error = settings.string() + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace corvane::assembler
