// What the game windows hand to scripts: the list of dropped files (14, 15), the maximise,
// minimise, close and double-click requests (117..120) and the last menu command (132).
#include <utility>

#include "core/critical_section.h"
#include "script/vm/error_report.h"
#include "script/vm/system_variables.h"
#include "script/vm/system_variables_internal.h"

namespace corvane::vm {
namespace {

constexpr int32_t kFileListEntry = 14, kFileListCount = 15;
constexpr int32_t kFirstWindowRequest = 117, kLastWindowRequest = 120;
constexpr int32_t kMenuCommand = 132;
constexpr ErrorId kErrorIndexOutOfRange = 107010;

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
    platform::MutexLock lock(core::CriticalSection());
    const FileList& list = g_window.files;
    if (element >= 0 && element < list.count &&
        static_cast<uint64_t>(element) < list.entries.size()) {
      *out = list.entries[element];
      found = true;
    }
  }
  if (!found) ReportScriptError(kErrorIndexOutOfRange);
}

int64_t ReadFileListCount(int32_t, int64_t) {
  platform::MutexLock lock(core::CriticalSection());
  return g_window.files.count;
}

SystemWriteResult WriteFileListCount(int32_t, int64_t, const SystemValue& value, int32_t) {
  platform::MutexLock lock(core::CriticalSection());
  g_window.files.count = static_cast<int32_t>(static_cast<uint32_t>(value.integer));
  return SystemWriteResult::kDone;
}

int64_t ReadWindowRequest(int32_t number, int64_t) {
  return g_window.requests[number - kFirstWindowRequest];
}

SystemWriteResult WriteWindowRequest(int32_t number, int64_t, const SystemValue& value, int32_t) {
  g_window.requests[number - kFirstWindowRequest] = static_cast<uint8_t>(value.integer);
  return SystemWriteResult::kDone;
}

int64_t ReadMenuCommand(int32_t, int64_t) {
  return g_window.menu_command;
}

SystemWriteResult WriteMenuCommand(int32_t, int64_t, const SystemValue& value, int32_t) {
  g_window.menu_command = value.integer;
  return SystemWriteResult::kDone;
}

}  // namespace

void ReplaceFileList(std::vector<std::string> entries) {
  platform::MutexLock lock(core::CriticalSection());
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

namespace sysvars {

void BindWindow(SlotTable& table) {
  {
    platform::MutexLock lock(core::CriticalSection());
    g_window.files = FileList{};
  }
  for (uint8_t& request : g_window.requests) request = 0;
  g_window.menu_command = 0;
  BindTexts(table, kFileListEntry, kFileListEntry, ReadFileListEntry);
  BindIntegers(table, kFileListCount, kFileListCount, ReadFileListCount, WriteFileListCount);
  BindIntegers(table, kFirstWindowRequest, kLastWindowRequest, ReadWindowRequest,
               WriteWindowRequest);
  BindIntegers(table, kMenuCommand, kMenuCommand, ReadMenuCommand, WriteMenuCommand);
}

}  // namespace sysvars
}  // namespace corvane::vm
