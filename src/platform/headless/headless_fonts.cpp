// The fixed font set of headless runs: the same families, names and files on every machine that
// has the packages scripts/install-deps installs, so text drawn in tests repeats pixel for pixel.
// A family whose file is neither at its Debian path nor known to fontconfig is left out.
#include <unistd.h>

#include "platform/encoding.h"
#include "platform/fontconfig_families.h"
#include "platform/fonts.h"

namespace corvane::platform {
namespace {

struct FixedFamily {
  const char* utf8_name;  // the name scripts see
  const char* fontconfig_family;
  const char* debian_path;
  bool japanese;
  uint8_t pitch_class;
};

constexpr FixedFamily kFixedFamilies[] = {
    {"IPAゴシック", "IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", true,
     kPitchFixed},
    {"IPA Pゴシック", "IPAPGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", true,
     kPitchVariable},
    {"IPA明朝", "IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", true,
     kPitchFixed},
    {"IPA P明朝", "IPAPMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipamp.ttf", true,
     kPitchVariable},
    {"DejaVu Sans", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false,
     kPitchVariable},
    {"DejaVu Sans Mono", "DejaVu Sans Mono", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
     false, kPitchFixed},
    {"DejaVu Serif", "DejaVu Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", false,
     kPitchVariable},
};

}  // namespace

std::vector<FontFamily> FixedFontSet() {
  std::vector<FontFamily> out;
  for (const FixedFamily& f : kFixedFamilies) {
    FontFamily family;
    if (!Utf8ToCp932(f.utf8_name, &family.name)) continue;
    family.non_japanese = f.japanese ? 0 : 1;
    family.pitch_class = f.pitch_class;
    if (access(f.debian_path, R_OK) == 0) {
      family.file = f.debian_path;
    } else if (!FontconfigFileOf(f.fontconfig_family, &family.file, &family.face_index)) {
      continue;
    }
    out.push_back(std::move(family));
  }
  AppendWindowsFaceNames(&out);
  return out;
}

}  // namespace corvane::platform
