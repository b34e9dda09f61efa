/*
 * Parses a scripted-input text into frame-tagged platform events. ParseScriptedInput cuts the text
 * into lines, strips comments at '#', and splits each line into words. It reads the frame number
 * and hands the words to ParseEvent, which checks the word count and ranges for each event kind.
 * The first malformed line stops parsing and reports its line number; otherwise the events are
 * sorted by frame, keeping file order within a frame.
 */
#include "engine/scripted_input.h"

#include <algorithm>
#include <charconv>

namespace corvane::engine {
namespace {

using platform::EventType;

// Words are split on spaces, tabs and carriage returns, so CRLF lines lose their trailing \r, and
// runs of separators give no empty words: " 3  close\r" yields "3" and "close".
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A whole word as a number: decimal with an optional sign, or 0x hex.
bool Number(std::string_view word, int64_t* out) {
  int base = 10;
  bool negative = false;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  // The hex prefix is taken only when at least one character follows it; "0x" alone stays decimal
  // and then fails at the 'x'.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  // This refuses a bare sign ("-", "+") and a second sign such as "--5" or "-+5".
  if (word.empty() || word[0] == '-' || word[0] == '+') return false;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  // The whole word must be consumed and the magnitude must be at most 2^62, so the negation below
  // cannot overflow; "12ab" and "99999999999999999999" both fail.
  if (ec != std::errc() || end != word.data() + word.size() || value > (uint64_t{1} << 62))
    return false;
  *out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return true;
}

// The bounds are inclusive, and the narrowing to int happens only after the check.
bool InRange(std::string_view word, int64_t low, int64_t high, int* out) {
  int64_t value = 0;
  if (!Number(word, &value) || value < low || value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

bool UpOrDown(std::string_view word, bool* down) {
  if (word != "down" && word != "up") return false;
  *down = word == "down";
  return true;
}

// The event of one line's words after the frame; "" on success, else what is wrong.
std::string ParseEvent(const std::vector<std::string_view>& w, ScriptedEvent* out) {
  platform::Event& e = out->event;
  // Every scripted event is aimed at window 0.
  e.window = 0;
  // The caller guarantees at least two words: the frame and the kind.
  const std::string_view kind = w[1];
  const size_t n = w.size();
  if (kind == "key") {
    bool down = false;
    // Word counts include the frame, so "5 key down 0x41" has n == 4.
    if (n != 4 || !UpOrDown(w[2], &down)) return "expected \"key down|up VK\"";
    int vk = 0;
    if (!InRange(w[3], 1, 255, &vk)) return "the virtual-key code must be 1..255";
    e.type = down ? EventType::kKeyDown : EventType::kKeyUp;
    e.key = static_cast<uint32_t>(vk);
    return "";
  }
  if (kind == "mouse") {
    if (n == 5 && w[2] == "move") {
      if (!InRange(w[3], -1000000, 1000000, &e.x) || !InRange(w[4], -1000000, 1000000, &e.y))
        return "expected \"mouse move X Y\" with whole numbers";
      e.type = EventType::kMouseMove;
      // Only moves carry design coordinates; the main loop maps them to the client area before
      // posting.
      out->design_position = true;
      return "";
    }
    if (n == 4 && w[2] == "wheel") {
      // Zero steps is refused, as is any count beyond plus or minus 1000.
      if (!InRange(w[3], -1000, 1000, &e.wheel) || e.wheel == 0)
        return "the wheel steps must be a non-zero whole number";
      e.type = EventType::kMouseWheel;
      return "";
    }
    bool down = false;
    if (n == 4 && UpOrDown(w[2], &down)) {
      if (w[3] == "left") {
        e.button = platform::MouseButton::kLeft;
      } else if (w[3] == "right") {
        e.button = platform::MouseButton::kRight;
      } else if (w[3] == "middle") {
        e.button = platform::MouseButton::kMiddle;
      } else {
        return "the mouse button must be left, right or middle";
      }
      e.type = down ? EventType::kMouseButtonDown : EventType::kMouseButtonUp;
      return "";
    }
    return "expected \"mouse move X Y\", \"mouse down|up BUTTON\" or \"mouse wheel STEPS\"";
  }
  if (kind == "pad") {
    // The n < 5 test rejects short pad lines before w[3] is read; the controller number goes to
    // e.device.
    if (n < 5 || !InRange(w[2], 0, 15, &e.device)) return "the controller must be 0..15";
    int which = 0;
    if (w[3] == "button" && n == 6) {
      bool down = false;
      if (!InRange(w[4], 0, 31, &which)) return "the button must be 0..31";
      if (!UpOrDown(w[5], &down)) return "expected \"pad N button B down|up\"";
      e.type = EventType::kJoystickButton;
      e.key = static_cast<uint32_t>(which);
      // The button state travels in x (1 down, 0 up), and key holds the button number.
      e.x = down ? 1 : 0;
      return "";
    }
    if (w[3] == "axis" && n == 6) {
      if (!InRange(w[4], 0, 1, &which)) return "the axis must be 0 (x) or 1 (y)";
      // The axis value goes in x and the axis number in key.
      if (!InRange(w[5], -32768, 32767, &e.x)) return "the axis value must be -32768..32767";
      e.type = EventType::kJoystickAxis;
      e.key = static_cast<uint32_t>(which);
      return "";
    }
    return "expected \"pad N button B down|up\" or \"pad N axis A VALUE\"";
  }
  if (kind == "focus") {
    if (n != 3 || (w[2] != "out" && w[2] != "in")) return "expected \"focus out|in\"";
    e.type = w[2] == "in" ? EventType::kFocusGained : EventType::kFocusLost;
    return "";
  }
  if (kind == "close") {
    if (n != 2) return "expected \"close\" alone";
    e.type = EventType::kCloseRequest;
    return "";
  }
  return "unknown event \"" + std::string(kind) + "\"";
}

}  // namespace

bool ParseScriptedInput(std::string_view text, std::vector<ScriptedEvent>* out,
                        std::string* error) {
  // The output is cleared first, so on failure it holds the events of the lines before the bad
  // one.
  out->clear();
  int64_t line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' is still parsed, and a trailing newline adds no empty line, because
    // text then becomes empty.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // '#' cuts the line wherever it stands, even inside a word.
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    ScriptedEvent event;
    std::string problem;
    // The frame takes the same forms as other numbers, so "0x10" means frame 16; negative frames
    // are refused.
    if (!Number(words[0], &event.frame) || event.frame < 0) {
      problem = "the line must start with a frame number (0 or more)";
    } else if (words.size() < 2) {
      problem = "an event must follow the frame number";
    } else {
      problem = ParseEvent(words, &event);
    }
    if (!problem.empty()) {
      *error = "line " + std::to_string(line_number) + ": " + problem;
      return false;
    }
    out->push_back(event);
  }
  // Equal frames keep file order: the lines "2 key down 65", "1 close", "2 key up 65" yield close,
  // then down, then up.
  std::stable_sort(out->begin(), out->end(), [](const ScriptedEvent& a, const ScriptedEvent& b) {
    return a.frame < b.frame;
  });
  return true;
}

}  // namespace corvane::engine
