// The file commands: FILEREAD (7) and FILEINFO (8) read a comma-separated text file into a
// string array or count its fields, FILE (20) manages the memory cache, exports a layer as an
// image and copies, deletes, creates and opens files, FILELIST (21) asks whether a file, image,
// sound or folder exists, how large a file is and which program opens it, and FILECACHE (98)
// reads a text file line by line. Reading goes through every file source, so packed files are
// readable; writing acts on the game folder only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::file_commands {

// Binds the five commands (start-up and every reset).
void RegisterFileCommands();

// --- Links to subsystems built elsewhere ----------------------------------------------------

// Exports a layer as an image file. format: 0 BMP, 1 PNG, 2 JPEG, 3 WebP; level is the clamped
// compression level or quality. The path already carries its extension.
enum class LayerExportResult { kOk, kNoLayer, kWriteFailed };
using LayerExporter = LayerExportResult (*)(std::string_view layer, std::string_view path,
                                            int format, int level);
// Replaces the exporter (tests record exports this way); nullptr brings back the built-in one.
void SetLayerExporter(LayerExporter exporter);
// The built-in exporter: the layer's pixels through the image writers, to the path inside the
// game folder.
LayerExportResult ExportLayerImage(std::string_view layer, std::string_view path, int format,
                                   int level);

// --- The parts of the commands that do not need a running instruction -----------------------

// Loads an image file into memory-cache group 0..3 (or refreshes it there). True when the file
// was found.
bool CacheImageFile(std::string_view name, int group);

}  // namespace corvane::file_commands
