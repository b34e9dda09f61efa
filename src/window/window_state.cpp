// What the game windows hand to scripts: the list of dropped files (14, 15), the maximise,
// minimise, close and double-click requests (117..120) and the last menu command (132).
#include "window/window_state.h"

#include <utility>

#include "runtime/critical_section.h"
#include "runtime/error_report.h"
#include "script/vm/command_api.h"

namespace corvane::window {
namespace {

constexpr int32_t kFileListEntry = 14, kFileListCount = 15;
constexpr int32_t kFirstWindowRequest = 117, kLastWindowRequest = 120;
constexpr int32_t kMenuCommand = 132;
constexpr runtime::ErrorId kErrorIndexOutOfRange = 107010;

// The list is replaced by the window code under the process-wide lock. Scripts may set the
// count; an entry is read only when it is below the count and actually stored.
struct FileList {
  std::vector<std::string> entries;
  int32_t count = 0;
};

struct WindowFacts {
  FileList files;
  uint8_t requests[kWindowRequestCount] = {};
  int64_t menu_command = 0;
};

WindowFacts g_window;

void ReadFileListEntry(int32_t, int64_t element, std::string* out) {
  bool found = false;
  {
    platform::MutexLock lock(runtime::CriticalSection());
    const FileList& list = g_window.files;
    if (element >= 0 && element < list.count &&
        static_cast<uint64_t>(element) < list.entries.size()) {
      *out = list.entries[element];
      found = true;
    }
  }
  if (!found) runtime::ReportScriptError(kErrorIndexOutOfRange);
}

int64_t ReadFileListCount(int32_t, int64_t) {
  platform::MutexLock lock(runtime::CriticalSection());
  return g_window.files.count;
}

vm::SystemWriteResult WriteFileListCount(int32_t, int64_t, const vm::SystemValue& value, int32_t) {
  platform::MutexLock lock(runtime::CriticalSection());
  g_window.files.count = static_cast<int32_t>(static_cast<uint32_t>(value.integer));
  return vm::SystemWriteResult::kDone;
}

int64_t ReadWindowRequest(int32_t number, int64_t) {
  return g_window.requests[number - kFirstWindowRequest];
}

vm::SystemWriteResult WriteWindowRequest(int32_t number, int64_t, const vm::SystemValue& value,
                                         int32_t) {
  g_window.requests[number - kFirstWindowRequest] = static_cast<uint8_t>(value.integer);
  return vm::SystemWriteResult::kDone;
}

int64_t ReadMenuCommand(int32_t, int64_t) {
  return g_window.menu_command;
}

vm::SystemWriteResult WriteMenuCommand(int32_t, int64_t, const vm::SystemValue& value, int32_t) {
  g_window.menu_command = value.integer;
  return vm::SystemWriteResult::kDone;
}

}  // namespace

void ReplaceFileList(std::vector<std::string> entries) {
  platform::MutexLock lock(runtime::CriticalSection());
  g_window.files.count = static_cast<int32_t>(entries.size());
  g_window.files.entries = std::move(entries);
}

uint8_t& WindowRequest(int which) {
  // A request outside 0..3 goes to a spare byte that nothing reads.
  static uint8_t spare = 0;
  if (which < 0 || which >= kWindowRequestCount) {
    spare = 0;
    return spare;
  }
  return g_window.requests[which];
}

int64_t& LastMenuCommand() {
  return g_window.menu_command;
}

void RegisterWindowStateVariables() {
  {
    platform::MutexLock lock(runtime::CriticalSection());
    g_window.files = FileList{};
  }
  for (uint8_t& request : g_window.requests) request = 0;
  g_window.menu_command = 0;
  vm::BindSystemTexts(kFileListEntry, kFileListEntry, ReadFileListEntry);
  vm::BindSystemIntegers(kFileListCount, kFileListCount, ReadFileListCount, WriteFileListCount);
  vm::BindSystemIntegers(kFirstWindowRequest, kLastWindowRequest, ReadWindowRequest,
                         WriteWindowRequest);
  vm::BindSystemIntegers(kMenuCommand, kMenuCommand, ReadMenuCommand, WriteMenuCommand);
}

}  // namespace corvane::window
