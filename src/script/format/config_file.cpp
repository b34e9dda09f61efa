// qvbin\qvcfg.qbn: the game configuration. Its values are checked, copied out and the file is
// dropped.
#include <algorithm>

#include "script/format/config_format.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {
namespace {

// The renderer's texture edge for a screen edge: the smallest power of two from 256 to 2048 that
// holds it, else 4096.
int32_t TextureEdge(int32_t size) {
  // Doubles 256, 512, 1024, 2048 until one holds the edge: a width of 800 fails 256 and 512 and
  // gets 1024. Edges above 2048 get 4096, and an edge of 0 or less gets 256.
  for (int32_t edge = 256; edge <= 2048; edge *= 2) {
    if (size <= edge) return edge;
  }
  return 4096;
}

bool ScreenSizeValid(int32_t width, int32_t height) {
  // 0 by 0 means "use the desktop size". One zero with the other edge nonzero still meets the
  // range check below, which fails for a zero width or height.
  if (width == 0 && height == 0) return true;
  return width >= 128 && width <= 8192 && height >= 16 && height <= 8192;
}

}  // namespace

FileCheck ParseConfiguration(const uint8_t* data, size_t size, int32_t desktop_width,
                             int32_t desktop_height, GameConfig* out) {
  *out = GameConfig();
  ConfigurationRecord record;
  std::string detail;
  if (!ReadConfigurationRecord(data, size, &record, &detail)) return FileCheck::Malformed(detail);
  const int32_t width = record.screen_width, height = record.screen_height;
  // The reported value is the width, whichever edge broke the range.
  if (!ScreenSizeValid(width, height)) return FileCheck::Failed(901020, width);
  if (record.title.size() > kMaxTitleLength) {
    return FileCheck::Failed(901000, int64_t(record.title.size()));
  }
  // Any value other than 0 or 1 is refused, under the same id 901020 as a bad screen size but
  // carrying this value.
  if (record.game_thread != 0 && record.game_thread != 1) {
    return FileCheck::Failed(901020, record.game_thread);
  }

  GameConfig& c = *out;
  c.screen_width = width;
  c.screen_height = height;
  // The desktop size replaces 0 by 0 after validation, so it is never range-checked.
  if (width == 0 && height == 0) {
    c.screen_width = desktop_width;
    c.screen_height = desktop_height;
  }
  c.show_window_after_first_frame = record.show_window_after_first_frame != 0;
  std::copy(std::begin(record.image_extension_order), std::end(record.image_extension_order),
            c.image_extension_order);
  std::copy(std::begin(record.sound_extension_order), std::end(record.sound_extension_order),
            c.sound_extension_order);
  c.game_thread = record.game_thread == 1;
  c.developer_mode = record.developer_mode != 0;
  c.sound_switch = record.sound_switch;
  c.resizable_frame = record.resizable_frame;
  c.window_style = record.window_style;
  c.loose_first_development = record.loose_first_development != 0;
  c.loose_first_packed = record.loose_first_packed != 0;
  // An empty title is stored as one space, never as an empty string.
  c.title = record.title.empty() ? " " : record.title;
  // Computed from the final size, so a 0 by 0 file on a 1920 by 1080 desktop gets 2048 by 2048
  // textures.
  c.texture_width = TextureEdge(c.screen_width);
  c.texture_height = TextureEdge(c.screen_height);
  return {};
}

}  // namespace corvane::script
