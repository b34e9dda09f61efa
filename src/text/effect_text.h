// What the image-operation command asks of the text subsystem: its two text selectors. The
// command parses its arguments and finds the layer; the text subsystem owns the font slots and
// draws. Both calls report their own script errors and return false when the command should end.
#pragma once
#include <cstdint>
#include <string_view>

namespace corvane::layer {
struct Layer;
}

namespace corvane::text {

// The text request of one image-operation command.
struct EffectTextRequest {
  layer::Layer* target = nullptr;  // the layer that receives the ink (its hasAlpha becomes 1)
  int64_t x = 0;                   // top-left of the first character cell, layer pixels
  int64_t y = 0;
  int64_t edge = 0;       // the level: 0 plain, 1..10 thickened, above 10 a drop shadow
  int32_t slot = 0;       // font slot the text is drawn with (0..7)
  std::string_view text;  // code page 932, drawn on one line
};

// Draws the request's text. The caller has checked the slot range.
bool DrawEffectText(const EffectTextRequest& request);

}  // namespace corvane::text
