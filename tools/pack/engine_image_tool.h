// Converting a PNG, JPEG, BMP or WebP picture into the engine's image format (".qcg"), and the
// naming rule that lets packs carry engine images: the engine asks for a picture by its source
// image's name (cg\bg.png), so a converted file named after its source plus ".qcg"
// (cg/bg.png.qcg) goes into a pack as "cg\bg.png" with the engine-image type, replacing the
// source image if the folder holds that too.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::packtool {

// Decodes an image file's bytes with the engine's decoders (the type comes from name's
// extension) and encodes them with a method (0 none, 1 zlib, 2 snappy, 3 WebP). Transparent
// pixels are stored as the engine shows them (0x00808080), which also packs better. False with a
// reason when the file is no such image, cannot be decoded, or cannot be encoded.
bool ConvertToEngineImage(const std::vector<uint8_t>& image, std::string_view name, uint32_t method,
                          std::vector<uint8_t>* out, std::string* error);

bool ConvertFileToEngineImage(const std::string& in_path, const std::string& out_path,
                              uint32_t method, std::string* error);

// The pack entry name of an engine image file: "cg\bg.png.qcg" becomes "cg\bg.png". "" when the
// name does not end in an image extension followed by ".qcg".
std::string EngineImageEntryName(std::string_view entry_name);

}  // namespace corvane::packtool
