// The desktop's font set: every family fontconfig knows, then the Windows face names mapped onto
// them.
#include "platform/fontconfig_families.h"
#include "platform/fonts.h"

namespace corvane::platform {

std::vector<FontFamily> SystemFontSet() {
  std::vector<FontFamily> out = FontconfigFamilies();
  AppendWindowsFaceNames(&out);
  return out;
}

}  // namespace corvane::platform
