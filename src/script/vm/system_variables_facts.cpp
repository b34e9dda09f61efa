// Facts about the machine, the game's settings and the runner: versions, memory, switches, the
// display, the frame and pass counters, the running task, pi and the one-byte texts of 127.
#include <algorithm>

#include "platform/memory_status.h"
#include "runtime/object_tree.h"
#include "runtime/system_facts.h"
#include "script/vm/execution_context.h"
#include "script/vm/loop_pass.h"
#include "script/vm/script_files.h"
#include "script/vm/system_variables_internal.h"
#include "script/vm/task.h"

namespace corvane::vm::sysvars {
namespace {

constexpr int32_t kOsVersion = 2, kDirectXVersion = 3, kSoundSwitch = 4;
constexpr int32_t kMemoryTotal = 5, kMemoryLoad = 6, kMemoryAvailable = 7, kAlwaysZero = 8;
constexpr int32_t kFolderReadOnly = 9, kPi = 10, kDeveloperMode = 11;
constexpr int32_t kLoopPass = 48, kVariableLimit = 49;
constexpr int32_t kRuntimeVersion = 108, kFrameStep = 109, kPass = 110;
constexpr int32_t kGpuDrawing = 113, kColourDepth = 114, kDisplayWidth = 115, kDisplayHeight = 116;
constexpr int32_t kBuildValue = 124, kTaskName = 125, kTopTaskCount = 126, kCharacter = 127;
constexpr int32_t kAlsoZero = 143;

// The version the variable table file must carry, and the highest system variable number.
constexpr int64_t kRuntimeVersionNumber = 555;
constexpr int64_t kHighestSystemVariable = 999;
constexpr double kPiValue = 3.141592653589793;
// The memory report scripts were written for has 32-bit fields.
constexpr uint64_t kMemoryFieldLimit = 0xFFFFFFFFull;

int64_t ReadMemory(int32_t number) {
  platform::MemoryStatus status;
  if (!platform::ReadMemoryStatus(&status)) return 0;
  switch (number) {
    case kMemoryTotal:
      return static_cast<int64_t>(std::min(status.total_bytes, kMemoryFieldLimit));
    case kMemoryAvailable:
      return static_cast<int64_t>(std::min(status.available_bytes, kMemoryFieldLimit));
    default:
      return status.load_percent;
  }
}

int64_t ReadLoopPass() {
  return RunningLoopPass();
}

int64_t ReadTopTaskCount() {
  const ObjectNode* root = TaskTreeRoot();
  return root ? root->child_count : 0;
}

int64_t ReadFact(int32_t number, int64_t) {
  const runtime::SystemFacts& facts = runtime::Facts();
  switch (number) {
    case kOsVersion:
      return facts.os_version_code;
    case kDirectXVersion:
      return 0;  // no DirectX library is installed on this system
    case kSoundSwitch:
      return script::Config().sound_switch != 0 ? 1 : 0;
    case kMemoryTotal:
    case kMemoryLoad:
    case kMemoryAvailable:
      return ReadMemory(number);
    case kFolderReadOnly:
      return facts.data_folder_read_only ? 1 : 0;
    case kDeveloperMode:
      return script::Config().developer_mode ? 1 : 0;
    case kLoopPass:
      return ReadLoopPass();
    case kVariableLimit:
      return kHighestSystemVariable;
    case kRuntimeVersion:
      return kRuntimeVersionNumber;
    case kFrameStep:
      return Exec().frame_step_counter;
    case kPass:
      return Exec().pass_counter;
    case kGpuDrawing:
      return 0;  // frames are composed and presented in software
    case kColourDepth:
      return facts.desktop_bits_per_pixel;
    case kDisplayWidth:
      return facts.desktop_width;
    case kDisplayHeight:
      return facts.desktop_height;
    case kBuildValue:
      return script::BuildValue();
    case kTopTaskCount:
      return ReadTopTaskCount();
    default:
      return 0;  // 8 and 143 always read 0
  }
}

double ReadPi(int32_t, int64_t) {
  return kPiValue;
}

void ReadTaskName(int32_t, int64_t, std::string* out) {
  const ObjectNode* node = Exec().running_node;
  if (node) *out = node->name;
}

// A text of one byte, the element's low byte; byte 0 gives the empty text.
void ReadCharacter(int32_t, int64_t element, std::string* out) {
  const char byte = static_cast<char>(element & 0xFF);
  if (byte != '\0') out->assign(1, byte);
}

}  // namespace

void BindFacts() {
  BindSystemIntegers(kOsVersion, kAlwaysZero, ReadFact);
  BindSystemIntegers(kFolderReadOnly, kFolderReadOnly, ReadFact);
  BindSystemReals(kPi, kPi, ReadPi);
  BindSystemIntegers(kDeveloperMode, kDeveloperMode, ReadFact);
  BindSystemIntegers(kLoopPass, kVariableLimit, ReadFact);
  BindSystemIntegers(kLoopPass, kLoopPass, ReadLoopPassDirect);
  BindSystemIntegers(kRuntimeVersion, kPass, ReadFact);
  BindSystemIntegers(kGpuDrawing, kDisplayHeight, ReadFact);
  BindSystemIntegers(kBuildValue, kBuildValue, ReadFact);
  BindSystemTexts(kTaskName, kTaskName, ReadTaskName);
  BindSystemIntegers(kTopTaskCount, kTopTaskCount, ReadFact);
  BindSystemTexts(kCharacter, kCharacter, ReadCharacter);
  BindSystemIntegers(kAlsoZero, kAlsoZero, ReadFact);
}

}  // namespace corvane::vm::sysvars

namespace corvane::vm {

// The pass counter has a reader of its own: loops read it on every pass.
int64_t ReadLoopPassDirect(int32_t, int64_t) {
  return RunningLoopPass();
}

}  // namespace corvane::vm
