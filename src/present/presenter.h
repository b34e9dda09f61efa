// Software presentation: after a frame is composed, each game window shows its display target.
// A window without a visible target shows black. A window whose client area has the target's
// size gets the frame's changed rectangle only, 1:1; any other size gets the whole target scaled
// to the client area (bilinear by default, or nearest neighbour). Nothing is shown when nothing
// changed, unless the window asked to be painted again (exposed or resized).
#pragma once
#include "platform/platform.h"
#include "present/scalers.h"

namespace corvane::present {

struct PresentSettings {
  Scaling scaling = Scaling::kBilinear;
  bool sharpen = false;  // sharpened bilinear fractions
  // The final scaling is left to the graphics hardware in windows whose backend can do it; the
  // others keep the software scaler above.
  bool hardware = false;
};
void SetPresentSettings(const PresentSettings& settings);
const PresentSettings& CurrentPresentSettings();

// The scaler the player asks for on the command line, over the system data file's choice.
enum class ScalerChoice { kFromSettings, kHardware, kBilinear, kSharpBilinear, kNearest };
// The settings for a drawing method of the system data file: 0 and 1 (graphics hardware, with
// bilinear scaling where the hardware cannot serve), 2 (bilinear), 3 (nearest neighbour); -1
// when the file sets none, which chooses the hardware too. A `choice` other than kFromSettings
// decides instead.
PresentSettings PresentSettingsFor(int drawing_method, ScalerChoice choice);

// Presents window `window` (0..3) on `platform`; a window that does not exist shows nothing.
void PresentWindow(int window, platform::Platform& platform);

// The size the window's picture is scaled to and where its top-left corner lies in the client
// area (the window code's presentation buffer). Without one the picture fills the client area.
void SetPresentationLayout(int window, platform::Size buffer, platform::Point offset);

// The window must be painted whole at its next presentation (it was exposed or resized).
void RequestFullPresent(int window);

// Forgets what was shown and frees the scaling buffers (at shutdown and between runs).
void ResetPresentation();

}  // namespace corvane::present
