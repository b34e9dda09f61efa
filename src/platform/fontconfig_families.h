// fontconfig's view of the installed fonts, shared by the desktop and the headless font sets.
#pragma once
#include <string>
#include <vector>

#include "platform/fonts.h"

namespace corvane::platform {

// Every installed family once, sorted by name: its code page 932 name (the Japanese name when
// the family has one that code page 932 can spell, else its first name), script, pitch and the
// file of its most regular face. Families no name of which code page 932 can spell are left out.
std::vector<FontFamily> FontconfigFamilies();

// The file and face index of the family named exactly `utf8_family`; false when none is
// installed.
bool FontconfigFileOf(const std::string& utf8_family, std::string* file, int32_t* face_index);

}  // namespace corvane::platform
