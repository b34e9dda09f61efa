// Image writers: a layer's pixels (B, G, R, A, top row first) as a BMP, PNG, JPEG or WebP file.
// Each encoder works in memory; each writer then writes the file crash-safe (a temporary file,
// flushed and renamed over the old one), so a failed export never leaves a half-written file.
// Writers report their failures in message boxes with an empty caption, never as script errors.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/pixel_buffer.h"

namespace corvane::image {

// 24-bit, uncompressed, bottom-up; rows padded with zeros to 4 bytes; alpha dropped.
void EncodeBmp(const PixelBuffer& pixels, std::vector<uint8_t>* out);
// Level 0..9; RGBA when has_alpha, else RGB. False when the encoder failed.
bool EncodePng(const PixelBuffer& pixels, bool has_alpha, int level, std::vector<uint8_t>* out);
// Three components (RGB), quality 1..100 with baseline tables. False when libjpeg failed.
bool EncodeJpeg(const PixelBuffer& pixels, int quality, std::vector<uint8_t>* out);
// One component from the alpha bytes (frame-set masks).
bool EncodeJpegAlpha(const PixelBuffer& pixels, int quality, std::vector<uint8_t>* out);
// Quality 0..100 lossy, 101 lossless (the encoder's own mode); alpha kept; method 6.
bool EncodeWebp(const PixelBuffer& pixels, int quality, std::vector<uint8_t>* out);

// The writers. `path` is the host path to write; `shown` names the file in messages.
// 0 written; -1 the file could not be created ("File Create Error.").
int WriteBmp(const PixelBuffer& pixels, const std::string& path);
// 0 written; -1 not created ("[SavePNG] File Create Error." with the name); 1 encoder failure.
int WritePng(const PixelBuffer& pixels, bool has_alpha, const std::string& path,
             std::string_view shown, int level);
// 0 written; -1 not created ("File Create Error."); -2 libjpeg failed.
int WriteJpeg(const PixelBuffer& pixels, const std::string& path, int quality);
// 0 written; -1 not created ("[SaveWEBP] File Create Error." with the name) or the encoder
// failed ("エンコードエラー.").
int WriteWebp(const PixelBuffer& pixels, const std::string& path, std::string_view shown,
              int quality);

}  // namespace corvane::image
