// Placeholder until font slots and glyph drawing arrive: the text selectors report that the
// operation is not available yet instead of drawing nothing silently.
#include "text/effect_text.h"

#include "script/vm/command_api.h"

namespace corvane::text {

bool DrawEffectText(const EffectTextRequest&) {
  vm::ReportCommandNotAvailable(vm::Number(script::CommandId::CGEFFECT));
  return false;
}

}  // namespace corvane::text
