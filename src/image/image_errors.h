// The error ids and messages the image decoders report. The texts of the ids come from the
// game's error-text file; every id that names a file takes the file name as its argument.
#pragma once
#include <cstdint>
#include <string_view>

#include "image/pixel_buffer.h"
#include "runtime/error_report.h"

namespace corvane::image {

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;
constexpr runtime::ErrorId kErrorUnsupportedType = 100030;  // command name, file name
constexpr runtime::ErrorId kErrorNotBmp = 100070;
constexpr runtime::ErrorId kErrorBmpLayout = 100080;  // the pixel data offset (or a part) is invalid
constexpr runtime::ErrorId kErrorBmpFormat = 100090;  // a bit count or compression not decoded
constexpr runtime::ErrorId kErrorTooLarge = 100091;   // wider or higher than 8192
constexpr runtime::ErrorId kErrorBmpTopDown = 100092;
constexpr runtime::ErrorId kErrorPng = 100200;
constexpr runtime::ErrorId kErrorJpeg = 100210;
constexpr runtime::ErrorId kErrorGif = 100215;
constexpr runtime::ErrorId kErrorPsd = 100220;
constexpr runtime::ErrorId kErrorFileOutOfMemory = 104030;

// Reports a fatal error whose text takes the file name.
void ReportFileError(runtime::ErrorId id, std::string_view name);

// The message box of a damaged engine image or WebP file: "File Check Error.", empty caption.
void ShowFileCheckError();

// True when both sides are at most 8192 (sizes read from files are unsigned or checked as such,
// so a negative value in a signed field is refused too).
inline bool FitsSideLimit(uint32_t width, uint32_t height) {
  constexpr uint32_t kLimit = kMaxImageSide;
  return width <= kLimit && height <= kLimit;
}

}  // namespace corvane::image
