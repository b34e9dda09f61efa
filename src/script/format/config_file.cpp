// qvbin\qvcfg.qbn: the game configuration. Its values are copied out and the file is dropped.
#include "base/bytes.h"
#include "script/format/script_file_formats.h"

namespace corvane::script {
namespace {

constexpr size_t kTitleOffset = 78;

// The renderer's texture edge for a screen edge: the smallest power of two from 256 to 2048 that
// holds it, else 4096.
int32_t TextureEdge(int32_t size) {
  for (int32_t edge = 256; edge <= 2048; edge *= 2) {
    if (size <= edge) return edge;
  }
  return 4096;
}

bool ScreenSizeValid(int32_t width, int32_t height) {
  if (width == 0 && height == 0) return true;
  return width >= 128 && width <= 8192 && height >= 16 && height <= 8192;
}

}  // namespace

FileCheck ParseConfiguration(const uint8_t* data, size_t size, int32_t desktop_width,
                             int32_t desktop_height, GameConfig* out) {
  *out = GameConfig();
  if (size < kTitleOffset) {
    return FileCheck::Malformed("the file has " + std::to_string(size) + " bytes, fewer than its " +
                                std::to_string(kTitleOffset) + "-byte header");
  }
  ByteReader title_reader(data + kTitleOffset - 2, size - (kTitleOffset - 2));
  uint16_t title_length = title_reader.U16();
  const uint8_t* title = title_reader.Bytes(title_length);
  if (!title) {
    return FileCheck::Malformed("the title of " + std::to_string(title_length) +
                                " bytes runs past the end of the file");
  }
  int32_t width = LoadI32(data + 16);
  int32_t height = LoadI32(data + 20);
  int32_t game_thread = LoadI32(data + 40);
  if (!ScreenSizeValid(width, height)) return FileCheck::Failed(901020, width);
  if (title_length > kMaxTitleLength) return FileCheck::Failed(901000, title_length);
  if (game_thread != 0 && game_thread != 1) return FileCheck::Failed(901020, game_thread);

  GameConfig& c = *out;
  c.screen_width = width;
  c.screen_height = height;
  if (width == 0 && height == 0) {
    c.screen_width = desktop_width;
    c.screen_height = desktop_height;
  }
  c.show_window_after_first_frame = data[24] != 0;
  std::copy(data + 28, data + 36, c.image_extension_order);
  std::copy(data + 36, data + 40, c.sound_extension_order);
  c.game_thread = game_thread == 1;
  c.developer_mode = data[44] != 0;
  c.sound_switch = data[48];
  c.resizable_frame = data[52];
  c.window_style = data[56];
  c.loose_first_development = data[64] != 0;
  c.loose_first_packed = data[68] != 0;
  c.title.assign(reinterpret_cast<const char*>(title), title_length);
  if (c.title.empty()) c.title = " ";
  c.texture_width = TextureEdge(c.screen_width);
  c.texture_height = TextureEdge(c.screen_height);
  return {};
}

}  // namespace corvane::script
