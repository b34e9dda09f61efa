// Sizing of the presentation buffer. The buffer keeps the design aspect inside the display
// (scaling code 1, or code 2 which lets it overflow one side), fills it (code 3) or keeps the
// design size (code 0); a buffer larger than the monitor is cut to a quarter of the monitor.
#include "window/display_state.h"

#include "platform/platform.h"
#include "present/presenter.h"
#include "runtime/diag.h"
#include "runtime/error_report.h"
#include "runtime/system_facts.h"

namespace corvane::window {
namespace {

// Error number and message for a buffer wider than kMaxBufferWidth; the message's two %d take the
// buffer's width and height.
constexpr runtime::ErrorId kErrorBufferTooLarge = 100010;
constexpr char kMessageBufferTooLarge[] = "ＣＧサイズが大きすぎます。X=%d, Y=%d";

// The one display state, reset by InitialiseDisplay and handed out by Display(); every function
// here reads or writes it directly.
DisplayState g_display;

// Fitted to the width: the full width, the height that keeps the design aspect.
BufferLayout FitWidth(platform::Size target, platform::Size design) {
  // The 64-bit product keeps the multiplication from overflowing int. Example: design 640x480 into
  // target 1920x1200 gives 480 * 1920 / 640 = 1440, so the buffer is 1920x1440.
  const int64_t height = int64_t{design.height} * target.width / design.width;
  return {{target.width, static_cast<int>(height)}, kPlacementFitWidth};
}

BufferLayout FitHeight(platform::Size target, platform::Size design) {
  const int64_t width = int64_t{design.width} * target.height / design.height;
  return {{static_cast<int>(width), target.height}, kPlacementFitHeight};
}

// Called after each change of display or buffer so that the presenter's size and offset match the
// state; the offset is read after the buffer has been stored.
void HandToPresenter() {
  present::SetPresentationLayout(0, g_display.buffer.size, PresentationOffset());
}

}  // namespace

BufferLayout BufferLayoutFor(int scaling_code, platform::Size target, platform::Size design,
                             platform::Size monitor, const BufferLayout& current) {
  // Guards the divisions by the design width and height below.
  if (design.width <= 0 || design.height <= 0 || target.width <= 0 || target.height <= 0)
    return current;
  // Taller than the design aspect: the width decides.
  const bool taller = int64_t{target.height} > int64_t{design.height} * target.width / design.width;
  BufferLayout layout;
  // Example: design 640x480, target 1920x1200. The aspect height is 1440, and 1200 is not above
  // it, so the target is not taller. Code 1 fits the height (1600x1200, bars left and right), and
  // code 2 fits the width (1920x1440, rows cut off).
  switch (scaling_code) {
    case 1:
      layout = taller ? FitWidth(target, design) : FitHeight(target, design);
      break;
    case 2:
      layout = taller ? FitHeight(target, design) : FitWidth(target, design);
      break;
    case 3:
      layout = {target, kPlacementStretched};
      break;
    case 0:
      layout = {design, kPlacementUnscaled};
      break;
    default:
      return current;
  }
  // Code 2 is exempt because its overflow is intended. For the others, a 1920x1080 monitor cuts an
  // oversize buffer to 960x540 with the placement kept.
  if (scaling_code != 2 &&
      (layout.size.width > monitor.width || layout.size.height > monitor.height)) {
    layout.size = {monitor.width / 2, monitor.height / 2};
  }
  return layout;
}

DisplayState& Display() {
  return g_display;
}

platform::Point PresentationOffset() {
  // Example: display 1920x1200 with buffer 1600x1200 gives (160, 0).
  if (!g_display.full_screen && !g_display.maximised) return {0, 0};
  return {(g_display.display.width - g_display.buffer.size.width) / 2,
          (g_display.display.height - g_display.buffer.size.height) / 2};
}

bool LayOutBufferFor(platform::Size target) {
  // A maximised window in windowed mode always fits with bars; full screen and plain windowed mode
  // use the configured code.
  const int code =
      g_display.full_screen || !g_display.maximised ? g_display.scaling_code : kDefaultScalingCode;
  const BufferLayout layout =
      BufferLayoutFor(code, target, g_display.design, g_display.monitor, g_display.buffer);
  // Only the width is checked.
  if (layout.size.width > kMaxBufferWidth) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                Sjis(kMessageBufferTooLarge).c_str(), layout.size.width, layout.size.height);
    runtime::ReportSystemError(kErrorBufferTooLarge);
    return false;
  }
  // The state is written only after the check, so a refused layout leaves display and buffer as
  // they were.
  g_display.display = target;
  g_display.buffer = layout;
  HandToPresenter();
  return true;
}

bool SetWindowedDisplay(platform::Size size) {
  if (size.width > kMaxBufferWidth) {
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                Sjis(kMessageBufferTooLarge).c_str(), size.width, size.height);
    runtime::ReportSystemError(kErrorBufferTooLarge);
    return false;
  }
  g_display.display = size;
  // The buffer is 1:1 with the display, so the offset is 0, 0 unless full_screen or maximised is
  // still set.
  g_display.buffer = {size, kPlacementUnscaled};
  HandToPresenter();
  return true;
}

void RefreshDisplayFacts() {
  // Writes the desktop's current size and depth into the shared system facts.
  const platform::DisplayFacts desktop = platform::Get().Desktop();
  runtime::SystemFacts& facts = runtime::MutableFacts();
  facts.desktop_width = desktop.size.width;
  facts.desktop_height = desktop.size.height;
  facts.desktop_bits_per_pixel = desktop.bits_per_pixel;
}

void InitialiseDisplay(platform::Size design, platform::Size client, int scaling_code) {
  // Starts from a fresh state, so full screen, maximised and the settings all return to their
  // defaults before the monitor is read.
  g_display = DisplayState{};
  g_display.design = design;
  g_display.scaling_code = scaling_code;
  g_display.monitor = platform::Get().DesktopSize();
  g_display.display = client;
  g_display.buffer = {client, kPlacementUnscaled};
  HandToPresenter();
}

}  // namespace corvane::window
