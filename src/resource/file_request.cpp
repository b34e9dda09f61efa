/*
 * Gives a loose file its FileType from the name alone: TypeFromExtension tries each extension in
 * kExtensionTypes in order with EndsWithNoCase, and the first one the name ends in decides the
 * type.
 */
#include "resource/file_request.h"

namespace corvane::resource {
namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct ExtensionType {
  std::string_view extension;
  FileType type;
};

// Tested in this order; the first match wins.
constexpr ExtensionType kExtensionTypes[] = {
    {".bmp", kFileBmp}, {".png", kFilePng},         {".jpg", kFileJpeg}, {".gif", kFileGif},
    {".psd", kFilePsd}, {".qcg", kFileEngineImage}, {".psb", kFilePsb},  {".webp", kFileWebp},
    {".wav", kFileWav}, {".ogg", kFileOgg},
};

}  // namespace

bool EndsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    // Only ASCII letters are folded, so other bytes must match exactly. For example, "CG.PNG" has
    // the tail ".PNG", which equals ".png", so the result is kFilePng.
    if (LowerAscii(tail[i]) != LowerAscii(suffix[i])) return false;
  }
  return true;
}

FileType TypeFromExtension(std::string_view name) {
  for (const auto& e : kExtensionTypes) {
    if (EndsWithNoCase(name, e.extension)) return e.type;
  }
  // An extension missing from the table, such as ".txt", gives kFileUnknown.
  return kFileUnknown;
}

}  // namespace corvane::resource
