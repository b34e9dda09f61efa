#include "present/presenter.h"

#include <algorithm>

#include "layer/layer_tree.h"
#include "platform/windows.h"
#include "runtime/render_workers.h"

namespace corvane::present {
namespace {

// What a window showed last, to know whether the next frame must be shown whole.
struct WindowPresentation {
  bool painted = false;    // something was shown since the last reset or request
  bool was_black = false;  // what was shown is the black of a window without a target
  const ObjectNode* target = nullptr;
  platform::Size client;
  platform::Size frame;       // the target's size
  image::PixelBuffer scaled;  // the target scaled to the client size
};

// The presentation buffer the window code laid out; empty size: fill the client area.
struct Layout {
  platform::Size buffer;
  platform::Point offset;
};

struct PresentationState {
  PresentSettings settings;
  WindowPresentation windows[layer::kWindowCount];
  Layout layouts[layer::kWindowCount];
};

PresentationState& State() {
  static PresentationState state;
  return state;
}

bool SameSize(const layer::Layer& target, platform::Size client) {
  return target.basePixels.width() == client.width && target.basePixels.height() == client.height;
}

void ShowBlack(int window, WindowPresentation& shown, platform::Platform& platform) {
  if (shown.painted && shown.was_black) return;  // still black
  platform.PresentGameWindowBlack(window);
  shown = WindowPresentation{};
  shown.painted = shown.was_black = true;
}

// The changed rectangle of the target, in its pixels; the whole target after a full request.
platform::Rect ChangedRect(const layer::Layer& target, bool whole) {
  const int32_t width = target.basePixels.width(), height = target.basePixels.height();
  if (whole) return {0, 0, width, height};
  const layer::LayerRect r = target.dirtyRect;
  const int64_t min_x = std::max<int64_t>(r.minX, 0), min_y = std::max<int64_t>(r.minY, 0);
  const int64_t max_x = std::min<int64_t>(r.maxX, width - 1);
  const int64_t max_y = std::min<int64_t>(r.maxY, height - 1);
  if (min_x > max_x || min_y > max_y) return {};
  return {static_cast<int>(min_x), static_cast<int>(min_y), static_cast<int>(max_x - min_x + 1),
          static_cast<int>(max_y - min_y + 1)};
}

// 1:1 at the target's position in the window.
void ShowChanged(int window, const layer::Layer& target, bool whole, platform::Platform& platform) {
  const platform::Rect rect = ChangedRect(target, whole);
  if (rect.width <= 0) return;
  const platform::Point at{static_cast<int>(target.x) + rect.x,
                           static_cast<int>(target.y) + rect.y};
  platform.PresentGameWindowPixels(window, target.basePixels.data(),
                                   static_cast<int>(target.basePixels.stride()), rect, at);
}

// The whole target scaled to the buffer size (the client area without a layout) at the layout's
// offset (centred without one).
void ShowScaled(int window, const layer::Layer& target, WindowPresentation& shown,
                platform::Size client, const Layout& layout, platform::Platform& platform) {
  image::PixelBuffer& scaled = shown.scaled;
  const platform::Size size = layout.buffer.width > 0 ? layout.buffer : client;
  if ((scaled.width() != size.width || scaled.height() != size.height) &&
      !scaled.Resize(size.width, size.height, image::PixelBuffer::Pixels::kUncleared)) {
    return;  // no memory for the scaled frame: the window keeps its last picture
  }
  const PresentSettings& settings = State().settings;
  runtime::RenderWorkers* workers = runtime::ActiveRenderWorkers();
  if (settings.scaling == Scaling::kNearest) {
    ScaleNearest(target.basePixels, scaled, workers);
  } else {
    ScaleBilinear(target.basePixels, scaled, settings.sharpen, workers);
  }
  const platform::Point at = layout.buffer.width > 0
                                 ? layout.offset
                                 : platform::Point{(client.width - scaled.width()) / 2,
                                                   (client.height - scaled.height()) / 2};
  platform.PresentGameWindowPixels(window, scaled.data(), static_cast<int>(scaled.stride()),
                                   {0, 0, scaled.width(), scaled.height()}, at);
}

// The whole target to the graphics hardware, which scales it to where the software scaler would
// have put it; only the changed rectangle travels.
void ShowOnHardware(int window, const layer::Layer& target, bool whole, platform::Size client,
                    const Layout& layout, bool one_to_one, platform::Platform& platform) {
  const platform::Rect changed = ChangedRect(target, whole);
  if (changed.width <= 0) return;
  const platform::Size frame{target.basePixels.width(), target.basePixels.height()};
  platform::Rect to{0, 0, client.width, client.height};
  if (one_to_one) {
    to = {static_cast<int>(target.x), static_cast<int>(target.y), frame.width, frame.height};
  } else if (layout.buffer.width > 0) {
    to = {layout.offset.x, layout.offset.y, layout.buffer.width, layout.buffer.height};
  }
  platform.PresentGameWindowFrame(window, target.basePixels.data(),
                                  static_cast<int>(target.basePixels.stride()), frame, changed, to,
                                  State().settings.scaling != Scaling::kNearest);
}

}  // namespace

PresentSettings PresentSettingsFor(int drawing_method, ScalerChoice choice) {
  PresentSettings settings;
  switch (choice) {
    case ScalerChoice::kHardware:
      settings.hardware = true;
      return settings;
    case ScalerChoice::kBilinear:
      return settings;
    case ScalerChoice::kSharpBilinear:
      settings.sharpen = true;
      return settings;
    case ScalerChoice::kNearest:
      settings.scaling = Scaling::kNearest;
      return settings;
    case ScalerChoice::kFromSettings:
      break;
  }
  if (drawing_method == 3) settings.scaling = Scaling::kNearest;
  settings.hardware = drawing_method != 2 && drawing_method != 3;
  return settings;
}

void SetPresentSettings(const PresentSettings& settings) {
  State().settings = settings;
  for (WindowPresentation& shown : State().windows) shown.painted = false;
}

const PresentSettings& CurrentPresentSettings() {
  return State().settings;
}

void PresentWindow(int window, platform::Platform& platform) {
  if (window < 0 || window >= layer::kWindowCount) return;
  WindowPresentation& shown = State().windows[window];
  const platform::GameWindowFacts facts = platform.QueryGameWindow(window);
  if (!facts.exists) {
    shown = WindowPresentation{};  // a window opened later is painted whole
    return;
  }
  const ObjectNode* node = layer::DisplayTarget(window);
  const layer::Layer* target = layer::LayerOf(node);
  if (!target || !target->visible || !target->basePixels.data()) {
    ShowBlack(window, shown, platform);
    return;
  }
  const platform::Size client = facts.client;
  if (client.width <= 0 || client.height <= 0) return;
  const platform::Size frame{target->basePixels.width(), target->basePixels.height()};
  const bool whole = !shown.painted || shown.was_black || shown.target != node ||
                     shown.client != client || shown.frame != frame;
  if (!whole && target->dirtyRect.empty()) return;  // nothing changed
  const Layout& layout = State().layouts[window];
  const bool one_to_one = layout.buffer.width > 0
                              ? SameSize(*target, layout.buffer) && layout.buffer == client
                              : SameSize(*target, client);
  if (State().settings.hardware && platform.ScalesOnPresent(window)) {
    ShowOnHardware(window, *target, whole, client, layout, one_to_one, platform);
  } else if (one_to_one) {
    ShowChanged(window, *target, whole, platform);
  } else {
    // The bars around a buffer that does not cover the client area are painted black once.
    if (whole && layout.buffer.width > 0 && layout.buffer != client) {
      platform.PresentGameWindowBlack(window);
    }
    ShowScaled(window, *target, shown, client, layout, platform);
  }
  shown.painted = true;
  shown.was_black = false;
  shown.target = node;
  shown.client = client;
  shown.frame = frame;
}

void SetPresentationLayout(int window, platform::Size buffer, platform::Point offset) {
  if (window < 0 || window >= layer::kWindowCount) return;
  Layout& layout = State().layouts[window];
  if (layout.buffer == buffer && layout.offset.x == offset.x && layout.offset.y == offset.y) return;
  layout = {buffer, offset};
  State().windows[window].painted = false;
}

void RequestFullPresent(int window) {
  if (window >= 0 && window < layer::kWindowCount) State().windows[window].painted = false;
}

void ResetPresentation() {
  PresentationState& state = State();
  state.settings = PresentSettings{};
  for (WindowPresentation& shown : state.windows) shown = WindowPresentation{};
  for (Layout& layout : state.layouts) layout = Layout{};
}

}  // namespace corvane::present
