#include "platform/fonts.h"

#include <map>
#include <mutex>
#include <string_view>

#include "platform/encoding.h"
#include "platform/platform.h"

namespace corvane::platform {
namespace {

enum class Look : uint8_t { kSans, kSerif, kMono };

// A Windows face name and what a stand-in must share with it.
struct WindowsFace {
  const char* utf8_name;
  bool japanese;
  uint8_t pitch_class;
  Look look;
};

// The faces Japanese games name most, first the ones the default-face rule looks for.
constexpr WindowsFace kWindowsFaces[] = {
    {"ＭＳ ゴシック", true, kPitchFixed, Look::kSans},
    {"ＭＳ Ｐゴシック", true, kPitchVariable, Look::kSans},
    {"ＭＳ 明朝", true, kPitchFixed, Look::kSerif},
    {"ＭＳ Ｐ明朝", true, kPitchVariable, Look::kSerif},
    {"標準ゴシック", true, kPitchFixed, Look::kSans},
    {"標準明朝", true, kPitchFixed, Look::kSerif},
    {"ＭＳ ＵＩ Gothic", true, kPitchVariable, Look::kSans},
    {"メイリオ", true, kPitchVariable, Look::kSans},
    {"MS Gothic", true, kPitchFixed, Look::kSans},
    {"MS PGothic", true, kPitchVariable, Look::kSans},
    {"MS UI Gothic", true, kPitchVariable, Look::kSans},
    {"MS Mincho", true, kPitchFixed, Look::kSerif},
    {"MS PMincho", true, kPitchVariable, Look::kSerif},
    {"Meiryo", true, kPitchVariable, Look::kSans},
    {"Arial", false, kPitchVariable, Look::kSans},
    {"Tahoma", false, kPitchVariable, Look::kSans},
    {"Verdana", false, kPitchVariable, Look::kSans},
    {"Segoe UI", false, kPitchVariable, Look::kSans},
    {"MS Sans Serif", false, kPitchVariable, Look::kSans},
    {"Microsoft Sans Serif", false, kPitchVariable, Look::kSans},
    {"Times New Roman", false, kPitchVariable, Look::kSerif},
    {"Georgia", false, kPitchVariable, Look::kSerif},
    {"MS Serif", false, kPitchVariable, Look::kSerif},
    {"Courier New", false, kPitchFixed, Look::kMono},
    {"Courier", false, kPitchFixed, Look::kMono},
    {"Consolas", false, kPitchFixed, Look::kMono},
    {"Lucida Console", false, kPitchFixed, Look::kMono},
};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Guesses the look of an installed family from its name (UTF-8 or code page 932 alike: the
// markers are ASCII, or whole code page 932 words).
Look LookOf(const FontFamily& family) {
  std::string_view name = family.name;
  if (Contains(name, "Mono") || Contains(name, "Courier")) return Look::kMono;
  if (Contains(name, "Mincho") || Contains(name, "Times") ||
      Contains(name, "\x96\xbe\x92\xa9") /* 明朝 in code page 932 */) {
    return Look::kSerif;
  }
  if (Contains(name, "Serif") && !Contains(name, "Sans")) return Look::kSerif;
  return Look::kSans;
}

// The family that stands in best for a Windows face: same script and pitch required, same look
// preferred, the earlier one in the list on a tie. -1 when none qualifies.
int ClosestFamily(const std::vector<FontFamily>& families, size_t installed,
                  const WindowsFace& face) {
  int best = -1;
  for (size_t i = 0; i < installed; ++i) {
    const FontFamily& f = families[i];
    if ((f.non_japanese == 0) != face.japanese || f.pitch_class != face.pitch_class) continue;
    if (LookOf(f) == face.look) return static_cast<int>(i);
    if (best < 0) best = static_cast<int>(i);
  }
  return best;
}

}  // namespace

void AppendWindowsFaceNames(std::vector<FontFamily>* families) {
  const size_t installed = families->size();
  for (const WindowsFace& face : kWindowsFaces) {
    std::string name;
    if (!Utf8ToCp932(face.utf8_name, &name)) continue;
    bool present = false;
    for (const FontFamily& f : *families) present = present || f.name == name;
    if (present) continue;
    const int index = ClosestFamily(*families, installed, face);
    if (index < 0) continue;
    FontFamily stand_in = (*families)[static_cast<size_t>(index)];
    stand_in.stands_for = stand_in.name;
    stand_in.name = std::move(name);
    families->push_back(std::move(stand_in));
  }
}

const std::vector<FontFamily>& FontFamilies() {
  static std::mutex mutex;
  static std::map<std::string, std::vector<FontFamily>> by_backend;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string backend = Get().Name();
  auto it = by_backend.find(backend);
  if (it == by_backend.end()) {
    it =
        by_backend.emplace(backend, backend == "headless" ? FixedFontSet() : SystemFontSet()).first;
  }
  return it->second;
}

}  // namespace corvane::platform
