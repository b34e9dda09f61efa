// The per-frame input update: snapshot → mouse positions and raw states → counters of the mouse
// entries, the watched keyboard keys and the joysticks. INPUTMODE switches the three parts, and
// system variables 133..142 give the mouse position in each window.
#include "window/input.h"

#include <algorithm>
#include <cstring>

#include "layer/layer.h"
#include "layer/layer_commands.h"
#include "layer/layer_tree.h"
#include "platform/input.h"
#include "platform/thread.h"
#include "script/vm/command_api.h"
#include "window/display_state.h"
#include "window/game_windows.h"
#include "window/key_table.h"

namespace corvane::window {

const uint8_t kWatchedKeys[kWatchedKeyCount] = {
    8,   9,   13,  16,  17,  18,  19,  27,  32,  33,  34,  35,  36,  37,  38,  39,  40,
    44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  65,  66,  67,
    68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,
    85,  86,  87,  88,  89,  90,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106,
    107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,
    124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 144, 145, 160, 161, 162,
    163, 164, 165, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226};

namespace {

constexpr int32_t kFirstMouseX = 133, kLastMouseY = 142;
constexpr int kWheelStep = 120;       // one notch of a wheel message
constexpr uint8_t kMouseMoved = 128;  // the moved flag after a mouse-move message
constexpr int kTouchFrames = 2;       // the left button goes down one frame after a touch
// Mouse entries of the key table; 3 has no button but is counted with them.
constexpr int kMouseEntries[] = {1, 2, 4, 5, 6, 7};
constexpr int kWheelUpEntry = 5, kWheelDownEntry = 6, kMovedEntry = 7;
constexpr int kJoystickDirections = 4;

// What window events leave for the next frame; written by the thread that serves events.
struct MessageFed {
  int32_t wheel_delta = 0;
  uint8_t mouse_moved = 0;
  int touch_countdown = 0;
};

struct InputState {
  InputSettings settings;
  platform::InputSnapshot snapshot;
  MessageFed fed;
  uint8_t raw[kKeyTableSize] = {};
  WindowMouse mouse[platform::kMaxGameWindows];
  int active_window = -1;
};

InputState g_input;
// Between the thread that serves window events (and takes snapshots) and the frame step.
platform::Mutex g_input_mutex;

bool Down(uint8_t raw) {
  return (raw & platform::kKeyDownBit) != 0;
}

// Client coordinates of window 0 to design coordinates, undoing the presentation offset and
// scale; also the bars' width in design coordinates.
platform::Point ClientToDesign(platform::Point client, platform::Point* bars) {
  const DisplayState& display = Display();
  const platform::Point offset = PresentationOffset();
  const platform::Size buffer = display.buffer.size;
  int64_t x = client.x - offset.x, y = client.y - offset.y;
  int64_t bar_x = offset.x, bar_y = offset.y;
  if (buffer.width != 0) {
    x = x * display.design.width / buffer.width;
    bar_x = bar_x * display.design.width / buffer.width;
  }
  if (buffer.height != 0) {
    y = y * display.design.height / buffer.height;
    bar_y = bar_y * display.design.height / buffer.height;
  }
  *bars = {static_cast<int>(bar_x), static_cast<int>(bar_y)};
  return {static_cast<int>(x), static_cast<int>(y)};
}

void LocateMouse(int window, const platform::InputSnapshot& snap) {
  WindowMouse& mouse = g_input.mouse[window];
  if (!snap.window_exists[window]) {
    mouse = WindowMouse{};
    return;
  }
  platform::Point bars{0, 0};
  const platform::Point at =
      window == 0 ? ClientToDesign(snap.cursor[0], &bars) : snap.cursor[window];
  const platform::Size design = window == 0 ? Display().design : DesignSizeOf(window);
  mouse.x = at.x;
  mouse.y = at.y;
  mouse.outside = at.x < 0 || at.y < 0 || at.x >= design.width || at.y >= design.height;
  mouse.far_outside =
      mouse.outside && (at.x < -bars.x || at.y < -bars.y || at.x >= design.width + bars.x ||
                        at.y >= design.height + bars.y);
}

// Snapshot steps 1..3: the active window, the raw key states with a pending touch, the mouse.
void ApplySnapshot(const platform::InputSnapshot& snap, MessageFed& fed) {
  g_input.active_window = -1;
  for (int w = 0; w < platform::kMaxGameWindows; ++w) {
    if (snap.window_exists[w] && snap.window_active[w] && !snap.window_minimised[w]) {
      g_input.active_window = w;
      break;
    }
  }
  if (g_input.active_window < 0) {
    std::memset(g_input.raw, 0, sizeof g_input.raw);
    return;
  }
  std::memcpy(g_input.raw, snap.keys, platform::kVirtualKeyCount);
  if (fed.touch_countdown > 0) {
    if (fed.touch_countdown == 1) g_input.raw[platform::kVkLeftButton] = platform::kKeyDownBit;
    --fed.touch_countdown;
  }
  for (int w = 0; w < platform::kMaxGameWindows; ++w) LocateMouse(w, snap);
}

void UpdateMouseEntries(const MessageFed& fed) {
  if (!g_input.settings.mouse || g_input.active_window < 0) return;
  uint8_t* raw = g_input.raw;
  if (g_input.mouse[g_input.active_window].far_outside) {
    // A press that began inside goes on; nothing new starts out there.
    for (int index : kMouseEntries) {
      if (KeyTableAt(index)->counter <= 0) raw[index] = 0;
    }
  } else {
    if (fed.wheel_delta > 0) raw[kWheelUpEntry] = platform::kKeyDownBit;
    if (fed.wheel_delta < 0) raw[kWheelDownEntry] = platform::kKeyDownBit;
    raw[kMovedEntry] = fed.mouse_moved ? platform::kKeyDownBit : 0;
  }
  for (int index = 1; index <= kMovedEntry; ++index) SampleKey(index, Down(raw[index]));
}

void UpdateKeyboard() {
  if (!g_input.settings.keyboard) return;
  bool any = false;
  for (uint8_t key : kWatchedKeys) {
    const bool down = Down(g_input.raw[key]);
    SampleKey(key, down);
    any = any || down;
  }
  SampleKey(0, any);
}

void UpdateJoysticks(const platform::InputSnapshot& snap) {
  if (!g_input.settings.joystick) return;
  for (int j = 0; j < platform::kMaxJoysticks; ++j) {
    const platform::JoystickState& pad = snap.joysticks[j];
    if (!pad.present) continue;
    // A pad that could not be read (pulled out) counts as released, so nothing stays held.
    const platform::JoystickState state = pad.read_ok ? pad : platform::JoystickState{};
    const int first = kFirstJoystickIndex + kJoystickStride * j;
    SampleKey(first + 0, state.y < platform::kAxisCentre);
    SampleKey(first + 1, state.y > platform::kAxisCentre);
    SampleKey(first + 2, state.x < platform::kAxisCentre);
    SampleKey(first + 3, state.x > platform::kAxisCentre);
    for (int b = 0; b < kJoystickButtons; ++b) {
      SampleKey(first + kJoystickDirections + b, (state.buttons >> b) & 1u);
    }
  }
}

int64_t ReadMouse(int32_t number, int64_t) {
  // 133 and 134 are both window 0's x, 138 and 139 its y.
  constexpr int32_t kFirstY = 138;
  const bool is_y = number >= kFirstY;
  const int32_t slot = number - (is_y ? kFirstY : kFirstMouseX);
  const int window = slot <= 1 ? 0 : slot - 1;
  return is_y ? g_input.mouse[window].y : g_input.mouse[window].x;
}

// CGINFO's window selectors take the mouse position of the window when no point is given.
layer::WindowPoint MouseForLayerQueries(int window) {
  const WindowMouse& mouse = MouseOf(window);
  return {mouse.x, mouse.y};
}

int8_t CmdInputMode() {
  if (vm::FetchArguments(Number(vm::CommandId::INPUTMODE)) != 0) return -1;
  InputSettings& settings = g_input.settings;
  if (int p = vm::Given(0)) settings.keyboard = vm::Integer(p) != 0;
  if (int p = vm::Given(1)) settings.joystick = vm::Integer(p) != 0;
  if (int p = vm::Given(2)) {
    const bool on = vm::Integer(p) != 0;
    if (on != settings.mouse) platform::Get().SetCursorVisible(on);
    settings.mouse = on;
  }
  return 0;
}

}  // namespace

InputSettings& CurrentInputSettings() {
  return g_input.settings;
}

const WindowMouse& MouseOf(int window) {
  static const WindowMouse kNone;
  return window >= 0 && window < platform::kMaxGameWindows ? g_input.mouse[window] : kNone;
}

int ActiveWindow() {
  return g_input.active_window;
}

void SampleKey(int index, bool down) {
  KeyTableEntry* entry = KeyTableAt(index);
  if (!entry) return;
  if (entry->mode == kKeyUp) {
    if (down) {
      entry->counter = 1;
      entry->mode = kKeyDown;
      ++entry->press_count;
    } else {
      --entry->counter;
    }
  } else if (down) {
    ++entry->counter;
  } else {
    entry->counter = -1;
    entry->mode = kKeyUp;
  }
}

void HandleInputEvent(const platform::Event& event) {
  platform::MutexLock lock(g_input_mutex);
  MessageFed& fed = g_input.fed;
  switch (event.type) {
    case platform::EventType::kKeyDown:
      LastKey() = event.key;
      break;
    case platform::EventType::kMouseButtonDown:
      switch (event.button) {
        case platform::MouseButton::kLeft:
          LastMouseButton() = 1;
          break;
        case platform::MouseButton::kRight:
          LastMouseButton() = 2;
          break;
        case platform::MouseButton::kMiddle:
          LastMouseButton() = 4;
          break;
        case platform::MouseButton::kNone:
          break;
      }
      break;
    case platform::EventType::kMouseWheel:
      fed.wheel_delta = event.wheel * kWheelStep;
      break;
    case platform::EventType::kMouseMove:
      fed.mouse_moved = kMouseMoved;
      break;
    case platform::EventType::kTouch:
      LastMouseButton() = 1;
      fed.touch_countdown = kTouchFrames;
      break;
    default:
      break;
  }
}

void TakeInputSnapshot(platform::Platform& platform) {
  platform::InputSnapshot snap;
  platform.TakeInputSnapshot(&snap);
  platform::MutexLock lock(g_input_mutex);
  g_input.snapshot = snap;
}

// A left press inside window 0 on a non-black pixel of its click-mask layer drags the window. The
// mask is read where the cursor lies in design coordinates, less the offsets of the layer and of
// the sets above it.
bool ClickMaskHit() {
  const std::string& name = GameWindowRecord(0).click_mask;
  if (name.empty() || name.size() > layer::kMaxLayerNameBytes ||
      name.find(' ') != std::string::npos) {
    return false;
  }
  NormalisedPath path;
  if (!layer::NormaliseLayerName(name, nullptr, "SCREEN", &path)) return false;
  const ObjectNode* node = layer::FindLayer(path);
  const layer::Layer* mask = node ? layer::LayerOf(node) : nullptr;
  if (!mask || !mask->pixels) return false;
  int64_t x = g_input.mouse[0].x, y = g_input.mouse[0].y;
  for (const ObjectNode* n = node; n && n != layer::LayerRoot(); n = n->parent) {
    if (const layer::Layer* l = layer::LayerOf(n)) {
      x -= l->x;
      y -= l->y;
    }
  }
  if (x < 0 || y < 0 || x >= mask->pixels->width() || y >= mask->pixels->height()) return false;
  return (mask->pixels->PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y)) & 0xFFFFFF) != 0;
}

void UpdateInputState(platform::Platform& platform) {
  platform::InputSnapshot snap;
  MessageFed fed;
  {
    platform::MutexLock lock(g_input_mutex);
    snap = g_input.snapshot;
    ApplySnapshot(snap, g_input.fed);
    fed = g_input.fed;
    g_input.fed.wheel_delta = 0;
    g_input.fed.mouse_moved = 0;
  }
  UpdateMouseEntries(fed);
  UpdateKeyboard();
  UpdateJoysticks(snap);
  const KeyTableEntry* left = KeyTableAt(platform::kVkLeftButton);
  if (g_input.active_window == 0 && !g_input.mouse[0].outside && left && left->counter == 1 &&
      ClickMaskHit()) {
    platform.StartWindowDrag(0);
  }
}

platform::Point DesignToClient(platform::Point design) {
  const DisplayState& display = Display();
  const platform::Point offset = PresentationOffset();
  // Rounded away from zero, so that the snapshot's truncating mapping gives the point back.
  auto scale = [](int64_t v, int64_t to, int64_t from) {
    if (from <= 0 || to == 0) return v;
    const int64_t n = v * to;
    return n >= 0 ? (n + from - 1) / from : -((-n + from - 1) / from);
  };
  const int64_t x = scale(design.x, display.buffer.size.width, display.design.width);
  const int64_t y = scale(design.y, display.buffer.size.height, display.design.height);
  return {static_cast<int>(x + offset.x), static_cast<int>(y + offset.y)};
}

void RegisterInputCommands() {
  {
    platform::MutexLock lock(g_input_mutex);
    g_input = InputState{};
  }
  vm::RegisterCommand(vm::CommandId::INPUTMODE, CmdInputMode);
  vm::BindSystemIntegers(kFirstMouseX, kLastMouseY, ReadMouse);
  layer::SetMousePositionSource(MouseForLayerQueries);
}

}  // namespace corvane::window
