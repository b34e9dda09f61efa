// The error ids and message texts of the layer subsystem. The texts of the ids come from the
// game's error-text file; the messages without an id are shown in a box with an empty caption.
#pragma once
#include "runtime/error_report.h"

namespace corvane::layer {

constexpr runtime::ErrorId kErrorOutOfMemory = 100010;
constexpr runtime::ErrorId kErrorMissingGroup = 100230;       // the missing group
constexpr runtime::ErrorId kErrorNeedsOrder = 100240;         // command, layer
constexpr runtime::ErrorId kErrorResizeNeedsBoth = 100243;    // command, layer
constexpr runtime::ErrorId kErrorNameTooLong = 100244;        // command, name
constexpr runtime::ErrorId kErrorOutOfRange = 101000;         // command, argument, value, min, max
constexpr runtime::ErrorId kErrorTooSmall = 101010;           // command, argument, value, min
constexpr runtime::ErrorId kErrorNoLayer = 101230;            // command, layer
constexpr runtime::ErrorId kErrorNoSuchLayer = 101250;        // command, layer
constexpr runtime::ErrorId kErrorSetCannotLoad = 101280;      // command, layer set
constexpr runtime::ErrorId kErrorLayerNeeded = 101291;        // command, layer set
constexpr runtime::ErrorId kErrorNeedsPoint = 101295;         // command, selector argument
constexpr runtime::ErrorId kErrorBufferOutOfMemory = 104030;  // name

// UTF-8 here; shown through Sjis().
constexpr char kMessageTooWide[] = "ＣＧサイズが大きすぎます。X=%d, Y=%d";
constexpr char kMessageBufferFailed[] = "メモリ確保エラーです。[%s](%d, %d)";
constexpr char kMessageMaskSize[] = "レイヤ画像とマスクレイヤ画像のサイズが異なります。";
constexpr char kMessageZeroSizedTarget[] =
    "サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。";

}  // namespace corvane::layer
