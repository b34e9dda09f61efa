#include "platform/fontconfig_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/encoding.h"

namespace corvane::platform {
namespace {

// fontconfig from FcInit to FcFini. Each lookup opens its own session and ends it, so nothing
// of the library's configuration outlives the call (families are read once and kept by the
// caller). Objects of the session must be released before it ends: declare them after it.
class Session {
 public:
  Session() : ok_(FcInit() == FcTrue) {}
  ~Session() {
    if (ok_) FcFini();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

int IntegerOf(FcPattern* p, const char* object, int fallback) {
  int value = fallback;
  return FcPatternGetInteger(p, object, 0, &value) == FcResultMatch ? value : fallback;
}

// Fixed pitch for monospace, character-cell and dual-width (the CJK "fixed" faces, whose
// full-width characters are two half-width steps); proportional when unstated.
uint8_t PitchClassOf(FcPattern* p) {
  switch (IntegerOf(p, FC_SPACING, FC_PROPORTIONAL)) {
    case FC_PROPORTIONAL:
      return kPitchVariable;
    case FC_DUAL:
    case FC_MONO:
    case FC_CHARCELL:
      return kPitchFixed;
    default:
      return kPitchOther;
  }
}

bool CoversJapanese(FcPattern* p) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) != FcResultMatch) return false;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// The name scripts see: the family's Japanese name when it has one in code page 932, else the
// first of its names that code page 932 can spell.
bool NameOf(FcPattern* p, std::string* cp932) {
  std::string fallback;
  for (int i = 0;; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, i, &family) != FcResultMatch) break;
    FcChar8* lang = nullptr;
    const bool japanese = FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
                          std::string_view(reinterpret_cast<char*>(lang)) == "ja";
    std::string converted;
    if (!Utf8ToCp932(reinterpret_cast<char*>(family), &converted) || converted.empty()) continue;
    if (japanese) {
      *cp932 = std::move(converted);
      return true;
    }
    if (fallback.empty()) fallback = std::move(converted);
  }
  if (fallback.empty()) return false;
  *cp932 = std::move(fallback);
  return true;
}

// How far a face is from the family's plain style: regular weight, upright, normal width.
int DistanceFromRegular(FcPattern* p) {
  return std::abs(IntegerOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR) +
         (IntegerOf(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN ? 1000 : 0) +
         std::abs(IntegerOf(p, FC_WIDTH, FC_WIDTH_NORMAL) - FC_WIDTH_NORMAL) * 10;
}

struct Candidate {
  FontFamily family;
  int distance = 0;
};

std::unique_ptr<FcFontSet, FontSetDeleter> ListFonts(FcPattern* pattern) {
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_LANG, FC_FILE, FC_INDEX, FC_WEIGHT,
                       FC_SLANT, FC_WIDTH, FC_OUTLINE, nullptr));
  return std::unique_ptr<FcFontSet, FontSetDeleter>(FcFontList(nullptr, pattern, objects.get()));
}

}  // namespace

std::vector<FontFamily> FontconfigFamilies() {
  std::vector<FontFamily> out;
  Session session;
  if (!session.ok()) return out;
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  auto set = ListFonts(pattern.get());
  if (!set) return out;
  std::map<std::string, Candidate> by_name;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcBool outline = FcFalse;
    // Bitmap-only faces cannot be drawn at every size.
    if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) continue;
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    Candidate c;
    if (!NameOf(p, &c.family.name)) continue;
    c.family.non_japanese = CoversJapanese(p) ? 0 : 1;
    c.family.pitch_class = PitchClassOf(p);
    c.family.file = reinterpret_cast<char*>(file);
    c.family.face_index = IntegerOf(p, FC_INDEX, 0);
    c.distance = DistanceFromRegular(p);
    auto it = by_name.find(c.family.name);
    if (it == by_name.end()) {
      by_name.emplace(c.family.name, std::move(c));
    } else if (c.distance < it->second.distance ||
               (c.distance == it->second.distance && c.family.file < it->second.family.file)) {
      it->second = std::move(c);
    }
  }
  for (auto& [name, c] : by_name) out.push_back(std::move(c.family));
  return out;
}

bool FontconfigFileOf(const std::string& utf8_family, std::string* file, int32_t* face_index) {
  Session session;
  if (!session.ok()) return false;
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY,
                     reinterpret_cast<const FcChar8*>(utf8_family.c_str()));
  auto set = ListFonts(pattern.get());
  if (!set) return false;
  int best = -1;
  int best_distance = 0;
  std::string best_file;
  for (int i = 0; i < set->nfont; ++i) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    const int d = DistanceFromRegular(set->fonts[i]);
    std::string candidate = reinterpret_cast<char*>(path);
    if (best < 0 || d < best_distance || (d == best_distance && candidate < best_file)) {
      best = i;
      best_distance = d;
      best_file = std::move(candidate);
    }
  }
  if (best < 0) return false;
  *file = best_file;
  *face_index = IntegerOf(set->fonts[best], FC_INDEX, 0);
  return true;
}

}  // namespace corvane::platform
