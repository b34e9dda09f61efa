/*
 * Serializes a ConfigurationRecord to the layout described in config_format.h, and reads one back
 * from bytes. The writer emits 16 zero bytes, then each field as a little-endian 32-bit value
 * (flags are widened), the two raw extension-order arrays, zeros for the unused slots, a 16-bit
 * title length and the title bytes. The reader first checks that the buffer covers the header and
 * that the title fits. Only then does it take the fields from fixed offsets, reading flags from
 * their first byte only, so a flag round-trips only for values 0..255.
 */
#include "script/format/config_format.h"

#include <algorithm>

#include "base/bytes.h"

namespace corvane::script {
namespace {

void PutU16(std::vector<uint8_t>& out, uint16_t value) {
  // Low byte first.
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

void PutI32(std::vector<uint8_t>& out, int32_t value) {
  // Shifting the unsigned form keeps negative values well defined: -1 writes FF FF FF FF.
  const uint32_t bits = uint32_t(value);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(bits >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> WriteConfigurationRecord(const ConfigurationRecord& r) {
  // These 16 zero bytes are the unused prefix; every later offset follows from it, so the width
  // lands at 16.
  std::vector<uint8_t> out(16, 0);
  PutI32(out, r.screen_width);
  PutI32(out, r.screen_height);
  PutI32(out, r.show_window_after_first_frame);
  out.insert(out.end(), std::begin(r.image_extension_order), std::end(r.image_extension_order));
  out.insert(out.end(), std::begin(r.sound_extension_order), std::end(r.sound_extension_order));
  PutI32(out, r.game_thread);
  PutI32(out, r.developer_mode);
  PutI32(out, r.sound_switch);
  PutI32(out, r.resizable_frame);
  PutI32(out, r.window_style);
  // The unused slot at offset 60.
  PutI32(out, 0);
  PutI32(out, r.loose_first_development);
  PutI32(out, r.loose_first_packed);
  // The unused slot at 72, which puts the title length at 76 and the title at
  // kConfigurationTitleOffset (78).
  PutI32(out, 0);
  PutU16(out, uint16_t(r.title.size()));
  out.insert(out.end(), r.title.begin(), r.title.end());
  return out;
}

bool ReadConfigurationRecord(const uint8_t* data, size_t size, ConfigurationRecord* out,
                             std::string* detail) {
  *out = ConfigurationRecord();
  if (size < kConfigurationTitleOffset) {
    *detail = "the file has " + std::to_string(size) + " bytes, fewer than its " +
              std::to_string(kConfigurationTitleOffset) + "-byte header";
    return false;
  }
  // The 78-byte minimum leaves at least 2 bytes from offset 76, so the length read always
  // succeeds; Bytes returns null when fewer than title_length bytes follow it.
  ByteReader title_reader(data + kConfigurationTitleOffset - 2,
                          size - (kConfigurationTitleOffset - 2));
  const uint16_t title_length = title_reader.U16();
  const uint8_t* title = title_reader.Bytes(title_length);
  if (!title) {
    *detail =
        "the title of " + std::to_string(title_length) + " bytes runs past the end of the file";
    return false;
  }
  ConfigurationRecord& r = *out;
  // Every fixed offset read below ends before byte 78, which the size check guarantees.
  r.screen_width = LoadI32(data + 16);
  r.screen_height = LoadI32(data + 20);
  r.show_window_after_first_frame = data[24];
  std::copy(data + 28, data + 36, r.image_extension_order);
  std::copy(data + 36, data + 40, r.sound_extension_order);
  // game_thread is read as a full 32-bit value, so 256 stays 256 and ParseConfiguration refuses it
  // instead of reading it as 0.
  r.game_thread = LoadI32(data + 40);
  r.developer_mode = data[44];
  r.sound_switch = data[48];
  r.resizable_frame = data[52];
  r.window_style = data[56];
  r.loose_first_development = data[64];
  r.loose_first_packed = data[68];
  r.title.assign(reinterpret_cast<const char*>(title), title_length);
  return true;
}

}  // namespace corvane::script
