// The per-installation settings the settings program writes and the engine reads once at the
// very start: "qvcfg.dat" (drawing method, processor features, workers, display options) and
// "qvsfs.dat" (where save files go). Both lie in the game's folder, which plays the part of
// the program's folder; both are optional. Each is 32 little-endian u32 fields (128 bytes); a
// shorter file leaves the missing fields 0, a longer one is read up to its first 128 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::runtime {

inline constexpr char kEngineSettingsFile[] = "qvcfg.dat";
inline constexpr char kSaveFolderSettingFile[] = "qvsfs.dat";
constexpr int kSettingsFieldCount = 32;

// Every engine setting the two files control, with the built-in defaults that hold without them.
struct EngineSettings {
  // qvcfg.dat
  uint32_t video_renderer_option = 1;  // field 0: > 0 adds the mixing renderer to the overlay
  uint32_t stored_option_1 = 1;        // field 1: kept, used nowhere
  bool simd_allowed = true;            // field 2: vector routines for pixel work
  bool sse2_allowed = true;            // field 3: the SSE2 (and wider) blend kernels
  int render_worker_limit = 4;         // field 4: 0 limits the render workers to one thread
  uint32_t stored_option_5 = 0;        // field 5: kept, used nowhere
  bool change_resolution_for_full_screen = false;  // field 6
  int scaling_code = 1;  // field 7: values 0, 1, 2, 3 give codes 1, 2, 3, 0
  // Field 8, the drawing method: renderer mode 3, 2, 1, 0 for the values 0..3; the GPU path
  // and the Direct3D-style renderer flag as each value says. Without the file: software.
  int renderer_mode = 0;
  int gpu_path = 0;  // capped at 1
  int direct3d = 0;
  int drawing_method = -1;  // field 8 as the file gives it (0..3); -1 when it gives none
  bool caption_double_click_maximises = false;  // field 9
  uint32_t script_option = 0;                   // field 10: system variable 121
  bool renderer_init_option = false;            // field 12
  int surface_bits_per_pixel = 32;              // field 13: 0 gives 32 bits, 1 gives 16 bits
  int surface_format_code = 21;                 // 21 A8R8G8B8, 26 A4R4G4B4
  bool surface_creation_option = true;          // field 14
  uint32_t stored_option_15 = 0;                // field 15: 0..2, kept, used nowhere
  bool disable_desktop_composition = false;     // field 22
  // Fixed renderer values that reading the file always sets.
  int staging_width = 512;
  int staging_height = 256;
  int renderer_flags_on[2] = {1, 1};
  int renderer_flags_off[3] = {0, 0, 0};

  // qvsfs.dat, field 21: 0 the game's "save" folder, 1 the user's data folder, 2 the
  // documents folder, 3 the documents folder's "My Games" (any other value counts as 0).
  int save_folder_mode = 0;
};

// The 32 fields of a settings file image; missing bytes read 0.
struct SettingsFields {
  uint32_t field[kSettingsFieldCount] = {};
};
SettingsFields ParseSettingsFields(const uint8_t* data, size_t size);

// Applies qvcfg.dat's fields over the settings (values a field does not list leave the setting
// at its current value).
void ApplyEngineSettingsFields(const SettingsFields& fields, EngineSettings* settings);
// The save folder mode of qvsfs.dat's fields.
int SaveFolderModeFrom(const SettingsFields& fields);

// Reads qvcfg.dat from the folder when present and applies it. No result, no message: a
// missing or unreadable file leaves the defaults.
void ReadEngineSettings(const std::string& folder);
// Reads qvsfs.dat from the folder when present and keeps its save folder mode.
void ReadSaveFolderSetting(const std::string& folder);

// The settings in effect (defaults until the files were read).
const EngineSettings& Settings();
// Back to the defaults (tests, restarts).
void ResetEngineSettings();

}  // namespace corvane::runtime
