/*
 * Loads the two optional settings files from a folder into one global EngineSettings that
 * Settings() exposes. ReadFields reads at most 128 bytes, ParseSettingsFields packs them into 32
 * fields, and ApplyEngineSettingsFields lays qvcfg.dat's fields over the defaults.
 * ReadEngineSettings resets everything first, save_folder_mode included, so ReadSaveFolderSetting
 * must come after it for the save folder mode to survive.
 */
#include "runtime/engine_settings.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "platform/files.h"

namespace corvane::runtime {
namespace {

EngineSettings g_settings;

// Reads at most the 128 bytes of a settings file; false when it is missing or unreadable.
bool ReadFields(const std::string& folder, const char* name, SettingsFields* out) {
  std::vector<uint8_t> bytes;
  // Asks for 4 * 32 = 128 bytes; a shorter file gives fewer bytes, and ParseSettingsFields leaves
  // the fields they do not reach at 0.
  if (platform::ReadFilePrefix(platform::JoinPath(folder, name), 4 * kSettingsFieldCount, &bytes) !=
      platform::FileStatus::kOk) {
    return false;
  }
  *out = ParseSettingsFields(bytes.data(), bytes.size());
  return true;
}

void ApplyDrawingMethod(uint32_t value, EngineSettings* s) {
  // Values 0..3 are stored and pick renderer modes 3..0; a larger value changes nothing, so
  // drawing_method keeps its earlier value. Values 0 and 1 leave direct3d as it was.
  if (value <= 3) s->drawing_method = static_cast<int>(value);
  switch (value) {
    case 0:
      s->renderer_mode = 3;
      s->gpu_path = 1;
      break;
    case 1:
      s->renderer_mode = 2;
      s->gpu_path = 1;
      break;
    case 2:
      s->renderer_mode = 1;
      s->gpu_path = 1;
      s->direct3d = 0;
      break;
    case 3:
      s->renderer_mode = 0;
      s->gpu_path = 0;
      s->direct3d = 0;
      break;
    default:
      break;
  }
}

}  // namespace

SettingsFields ParseSettingsFields(const uint8_t* data, size_t size) {
  SettingsFields fields;
  const size_t usable = std::min<size_t>(size, 4 * kSettingsFieldCount);
  for (size_t i = 0; i < usable; ++i) {
    // Byte i goes to field i/4 at bit 8*(i%4): bytes 04 01 at offsets 0 and 1 give field 0 = 4 +
    // 256 = 260.
    fields.field[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
  }
  return fields;
}

void ApplyEngineSettingsFields(const SettingsFields& fields, EngineSettings* s) {
  const uint32_t* f = fields.field;
  // A 0/1 field: any other value leaves the setting alone.
  auto flag = [](uint32_t value, auto* setting) {
    if (value <= 1) *setting = static_cast<std::remove_pointer_t<decltype(setting)>>(value);
  };
  flag(f[0], &s->video_renderer_option);
  flag(f[1], &s->stored_option_1);
  flag(f[2], &s->simd_allowed);
  flag(f[3], &s->sse2_allowed);
  // Only 0 changes the limit; any other value keeps the current one, 4 by default.
  if (f[4] == 0) s->render_worker_limit = 1;
  flag(f[5], &s->stored_option_5);
  flag(f[6], &s->change_resolution_for_full_screen);
  static constexpr int kScalingCodes[4] = {1, 2, 3, 0};
  // Values above 3 would index past the table, so they leave the code alone.
  if (f[7] <= 3) s->scaling_code = kScalingCodes[f[7]];
  ApplyDrawingMethod(f[8], s);
  flag(f[9], &s->caption_double_click_maximises);
  flag(f[10], &s->script_option);
  flag(f[12], &s->renderer_init_option);
  if (f[13] == 0) {
    s->surface_bits_per_pixel = 32;
    s->surface_format_code = 21;
  } else if (f[13] == 1) {
    s->surface_bits_per_pixel = 16;
    s->surface_format_code = 26;
  }
  flag(f[14], &s->surface_creation_option);
  if (f[15] <= 2) s->stored_option_15 = f[15];
  flag(f[22], &s->disable_desktop_composition);
  // What reading the file always sets, whatever it holds.
  s->staging_width = 512;
  s->staging_height = 256;
  s->renderer_flags_on[0] = s->renderer_flags_on[1] = 1;
  s->renderer_flags_off[0] = s->renderer_flags_off[1] = s->renderer_flags_off[2] = 0;
  // Caps a gpu_path larger than 1 that the settings passed in may hold.
  s->gpu_path = std::min(s->gpu_path, 1);
}

int SaveFolderModeFrom(const SettingsFields& fields) {
  const uint32_t mode = fields.field[21];
  // A field 21 value outside 0..3 falls back to mode 0, the game's save folder.
  return mode <= 3 ? static_cast<int>(mode) : 0;
}

void ReadEngineSettings(const std::string& folder) {
  g_settings = EngineSettings{};
  SettingsFields fields;
  if (ReadFields(folder, kEngineSettingsFile, &fields))
    ApplyEngineSettingsFields(fields, &g_settings);
}

void ReadSaveFolderSetting(const std::string& folder) {
  SettingsFields fields;
  // A missing or unreadable file sets mode 0 rather than keeping an earlier mode.
  g_settings.save_folder_mode =
      ReadFields(folder, kSaveFolderSettingFile, &fields) ? SaveFolderModeFrom(fields) : 0;
}

const EngineSettings& Settings() {
  return g_settings;
}

void ResetEngineSettings() {
  g_settings = EngineSettings{};
}

}  // namespace corvane::runtime
