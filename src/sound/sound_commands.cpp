// SOUND, SOUNDDEL and SOUNDINFO: the scripts' whole access to sound. They post requests to the
// sound thread and read the sound states under the engine's critical section.
#include <optional>
#include <variant>

#include "resource/file_lookup.h"
#include "resource/file_request.h"
#include "runtime/critical_section.h"
#include "script/vm/command_api.h"
#include "sound/sound_core.h"
#include "sound/sound_system.h"

namespace corvane::sound {
namespace {

// Command numbers as vm::FetchArguments and script::CommandName expect them.
constexpr int kSound = Number(script::CommandId::SOUND);
constexpr int kSoundDel = Number(script::CommandId::SOUNDDEL);
constexpr int kSoundInfo = Number(script::CommandId::SOUNDINFO);
constexpr runtime::ErrorId kErrorFileForMissingGroup = 101292;
constexpr runtime::ErrorId kErrorUnsupportedFile = 100030;

// SOUND's parameters.
enum SoundParameter {
  // Each value is the argument index that vm::Given takes for SOUND.
  kName = 0,
  kEnable = 1,
  kFile = 2,
  kPlaySwitch = 3,
  kPauseSwitch = 4,
  kFadeTime = 5,
  kStart = 6,
  kLoopStart = 7,
  kEnd = 8,
  kCount = 9,
  kVolume = 10,
  kPan = 11,
  kFrequency = 12,
  kProbe = 13,
};
// SOUNDINFO's output variable is argument 23, and its name is argument 0; arguments 1 to 22 each
// select the value that InfoOf returns for the same number.
constexpr int kInfoResult = 23;

// Every read or write of a SoundState in this file happens with this lock held, so it sees a state
// the sound thread is not changing at that moment.
platform::Mutex& Lock() {
  return runtime::CriticalSection();
}

bool IsGiven(int id) {
  return vm::Given(id) != 0;
}
// The given argument read as a 64-bit integer; the switches compare this whole value with 1.
int64_t Whole(int id) {
  return vm::Integer(vm::Given(id));
}
// Numeric parameters use their low 32 bits.
int32_t Low32(int id) {
  return static_cast<int32_t>(Whole(id));
}

bool NormaliseSoundName(const char* text, NormalisedPath* out) {
  return NormalisePath(text, vm::CurrentSoundFolder(), false, out);
}

// Returns nullptr while there is no root. A group name resolves only to a group and a leaf name
// only to a leaf.
ObjectNode* FindSound(const NormalisedPath& name) {
  if (!Sys().root) return nullptr;
  return Resolve(Sys().root, name.path, name.is_group ? ResolveMode::kGroup : ResolveMode::kLeaf);
}

// Whether the file a play from the stopped state needs should travel with the request: the
// sound thread reads no files itself.
std::unique_ptr<std::vector<uint8_t>> ReadSoundFile(const std::string& name) {
  resource::FileRequest request;
  std::string found;
  // Any failure to find or read the file yields nullptr, and the play request then carries no
  // image.
  if (resource::FindResourceFile(&request, &found, name,
                                 static_cast<int>(resource::ProbeMode::kAny)) != 0) {
    return nullptr;
  }
  if (resource::ReadFoundFile(&request, found) != 0 || !request.data || request.size < 0) {
    return nullptr;
  }
  return std::make_unique<std::vector<uint8_t>>(request.data.get(),
                                                request.data.get() + request.size);
}

// The image a play request carries: the sound's file when the play may start from the stopped
// state (stopped now, or playing a counted run that may end before the request is carried out).
std::unique_ptr<std::vector<uint8_t>> ImageForPlay(ObjectNode* node) {
  std::string file;
  {
    // The name is copied under the lock and the file is read after the lock is released, so the
    // critical section is not held during file I/O.
    platform::MutexLock lock(Lock());
    const SoundState* s = StateOf(node);
    if (!s || s->file_name.empty() || s->IsSilentClip()) return nullptr;
    // Example: a sound playing with play_count 2 may finish its runs before the thread reaches the
    // play request, so it needs the image; one playing with count 0 does not.
    const bool may_be_stopped =
        s->play_state == kStopped ||
        ((s->play_state == kFadingIn || s->play_state == kPlaying) && s->play_count != 0);
    if (!may_be_stopped) return nullptr;
    file = s->file_name;
  }
  return ReadSoundFile(file);
}

// Step 4 of SOUND: release a busy node, resolve and load the file. Returns -1 when the command
// fails, 1 when it ends here quietly, 0 to go on.
int LoadFile(ObjectNode* node) {
  bool busy;
  {
    platform::MutexLock lock(Lock());
    // LoadSource refuses a state that still holds an image, so a sound that is not stopped is
    // released and waited for before the new file is posted.
    busy = StateOf(node)->play_state != kStopped;
  }
  if (busy) {
    PostRequest(node, kRequestRelease, 0);
    WaitUntilStopped(node);
  }
  std::string given = vm::Text(vm::Given(kFile));
  // Backslashes become slashes before the lookup, so "se\\a.wav" and "se/a.wav" find the same
  // file.
  for (char& c : given) {
    if (c == '\\') c = '/';
  }
  resource::FileRequest request;
  std::string found;
  if (resource::FindResourceFile(&request, &found, given,
                                 static_cast<int>(resource::ProbeMode::kSound)) != 0) {
    // A file that cannot be found ends SOUND quietly: CmdSound returns 0 and applies none of the
    // other arguments.
    return 1;
  }
  // A name the request text cannot hold is treated as a file that is not there.
  if (found.size() > kMaxSoundFileName) return 1;
  uint8_t codec;
  // The codec is chosen by extension regardless of case: "bgm.OGG" gives kCodecVorbis. Any other
  // extension is a script error.
  if (resource::EndsWithNoCase(found, ".wav")) {
    codec = kCodecWav;
  } else if (resource::EndsWithNoCase(found, ".ogg")) {
    codec = kCodecVorbis;
  } else {
    runtime::ReportScriptError(kErrorUnsupportedFile, true,
                               {script::CommandName(kSound), vm::Text(vm::Given(kFile))});
    return -1;
  }
  std::unique_ptr<std::vector<uint8_t>> image;
  // A failed read leaves image null, and the load request is still posted with the found name.
  if (resource::ReadFoundFile(&request, found) == 0 && request.data && request.size >= 0) {
    image = std::make_unique<std::vector<uint8_t>>(request.data.get(),
                                                   request.data.get() + request.size);
  }
  {
    platform::MutexLock lock(Lock());
    // The codec is stored before the load is posted so that the sound thread sees it when it opens
    // the source.
    StateOf(node)->codec = codec;
  }
  PostRequest(node, kRequestLoad, 0, found, std::move(image));
  return 0;
}

// Returns -1 on failure and 0 otherwise. The arguments are fetched even when sound is off; in that
// case the command then does nothing.
int8_t CmdSound() {
  if (vm::FetchArguments(kSound) != 0) return -1;
  if (Sys().mode.load() == 0) return 0;
  NormalisedPath name;
  if (!NormaliseSoundName(vm::Text(vm::Given(kName)), &name)) return -1;
  const bool file_given = IsGiven(kFile);
  ObjectNode* node;
  {
    platform::MutexLock lock(Lock());
    node = FindSound(name);
    // A missing group is created, and so is a missing leaf when a file is given. A missing leaf
    // without a file ends the command quietly. A file given for a missing group is an error.
    if (!node) {
      if (name.is_group && file_given) {
        // Reported after the lock is released.
      } else if (name.is_group) {
        node = CreateSoundNode(name.path, true, 1, 0);
        if (!node) return -1;
      } else {
        if (!file_given) return 0;
        node = CreateSoundNode(name.path, false, 1, 0);
        if (!node) return -1;
      }
    }
  }
  if (!node) {
    // The error is reported here so that it is not raised while the lock is held.
    runtime::ReportScriptError(kErrorFileForMissingGroup, true, {script::CommandName(kSound)});
    return -1;
  }
  if (file_given) {
    // The file is loaded before the other arguments, so they apply to the newly loaded sound.
    const int rc = LoadFile(node);
    if (rc < 0) return -1;
    if (rc > 0) return 0;
  }
  if (IsGiven(kEnable)) {
    int32_t volume;
    {
      platform::MutexLock lock(Lock());
      SoundState* s = StateOf(node);
      // The new enable flag is stored directly. The current volume is then posted again so the
      // thread re-applies the level, which depends on the flag.
      s->enabled = static_cast<uint8_t>(Low32(kEnable));
      volume = s->volume;
    }
    PostRequest(node, kRequestSetVolume, volume);
  }
  if (IsGiven(kStart)) PostRequest(node, kRequestSetStart, Low32(kStart));
  if (IsGiven(kLoopStart)) PostRequest(node, kRequestSetLoopStart, Low32(kLoopStart));
  if (IsGiven(kEnd)) PostRequest(node, kRequestSetEnd, Low32(kEnd));
  if (IsGiven(kCount)) {
    {
      platform::MutexLock lock(Lock());
      // The count is also stored locally, so that ImageForPlay later in this same command sees the
      // new play_count.
      StateOf(node)->play_count = Low32(kCount);
    }
    PostRequest(node, kRequestSetLoops, Low32(kCount));
  }
  if (IsGiven(kPan)) PostRequest(node, kRequestSetPan, Low32(kPan));
  if (IsGiven(kFrequency)) PostRequest(node, kRequestSetFrequency, Low32(kFrequency));
  if (IsGiven(kProbe)) PostRequest(node, kRequestProbe, Low32(kProbe));
  if (IsGiven(kVolume)) {
    // With a play switch the volume becomes the fade target; otherwise it is set at once. It is
    // posted before the play so the target is in place when the play starts.
    PostRequest(node, IsGiven(kPlaySwitch) ? kRequestSetTarget : kRequestSetVolume, Low32(kVolume));
  }
  // Without a fade time the fade is 0.
  const int32_t fade = IsGiven(kFadeTime) ? Low32(kFadeTime) : 0;
  if (IsGiven(kPlaySwitch)) {
    // A switch of 1 plays; any other value fades out over the fade time.
    if (Whole(kPlaySwitch) == 1) {
      PostRequest(node, kRequestPlay, fade, {}, ImageForPlay(node));
    } else {
      PostRequest(node, kRequestFadeOut, fade);
    }
  }
  // A switch of 1 pauses; any other value posts 0.
  if (IsGiven(kPauseSwitch)) PostRequest(node, kRequestPause, Whole(kPauseSwitch) == 1 ? 1 : 0);
  return 0;
}

// Deletes one node whose children are gone: it is released, waited for, taken out of the tree
// and freed, and no queued request names it any more.
void DeleteOne(ObjectNode* node) {
  // The release and the wait happen without the lock, because the sound thread needs the lock to
  // stop the node.
  PostRequest(node, kRequestRelease, 0);
  WaitUntilStopped(node);
  platform::MutexLock lock(Lock());
  // Requests still queued for the node are dropped before it is freed, so the thread never
  // receives a request for a deleted node.
  Sys().queue.ForgetNode(node);
  if (SoundState* s = StateOf(node)) {
    ReleaseSource(*s);
    delete s;
    node->record = nullptr;
  }
  RemoveNode(node);
  DestroyNode(node);
}

void DeleteDepthFirst(ObjectNode* node) {
  // The first child is read again under the lock after each deletion; DeleteOne removes that child
  // from the tree, so the loop ends once no children are left. Children are always deleted before
  // their parent.
  for (;;) {
    ObjectNode* child;
    {
      platform::MutexLock lock(Lock());
      child = node->first_child;
    }
    if (!child) break;
    DeleteDepthFirst(child);
  }
  DeleteOne(node);
}

int8_t CmdSoundDel() {
  if (vm::FetchArguments(kSoundDel) != 0) return -1;
  NormalisedPath name;
  if (!NormaliseSoundName(vm::Text(vm::Given(kName)), &name)) return -1;
  ObjectNode* node;
  {
    platform::MutexLock lock(Lock());
    node = FindSound(name);
  }
  // Deleting a name that does not exist is not an error.
  if (node) DeleteDepthFirst(node);
  return 0;
}

using InfoValue = std::variant<std::monostate, int64_t, std::string>;  // monostate: store zero

// The level of the sample under the play position: -1 without a voice or for a format the
// levels are not defined for.
int64_t Level(const SoundState& s, bool right) {
  if (!s.voice || (s.format.channels != 1 && s.format.channels != 2) ||
      (s.format.bits != 8 && s.format.bits != 16)) {
    return -1;
  }
  PackedFrame frame;
  if (!s.voice->FrameAtPlayPosition(&frame)) return -1;
  int32_t sample = right ? RightOf(frame) : LeftOf(frame);
  if (s.format.bits == 8) sample /= 256;
  return sample < 0 ? -int64_t(sample) : sample;
}

InfoValue InfoOf(const SoundState& s, int what) {
  switch (what) {
    case 1:
      return int64_t(s.codec != kNoCodec ? 1 : 0);
    case 2:
      return int64_t(s.enabled);
    case 3:
      return int64_t(s.play_state >= kFadingIn && s.play_state <= kFadingOut ? 1 : 0);
    case 4:
      return int64_t(s.paused);
    case 5:
      return int64_t(s.volume);
    case 6:
      return int64_t(s.pan);
    case 7:
      return int64_t(s.frequency);
    case 8:
      return s.file_name;
    case 9:
      return int64_t(s.codec);
    case 10:
      return int64_t(s.start);
    case 11:
      return int64_t(s.loop_start);
    case 12:
      return int64_t(s.end);
    case 13:
      return int64_t(s.play_count);
    case 14:
      return int64_t(s.plays_done);
    case 15: {
      // Without a loaded format there is no byte rate, and zero is stored.
      if (s.bytes_per_second <= 0) return std::monostate{};
      // Frames the mixer consumed since the last pass count too.
      int64_t played = s.played_bytes;
      if (s.voice && s.play_state >= kFadingIn && !s.pause_recorded) {
        played +=
            static_cast<int64_t>(s.voice->Consumed() - s.last_consumed) * s.format.block_align;
      }
      // Example: 88200 played bytes at 176400 bytes per second give 500 ms.
      return played * 1000 / s.bytes_per_second;
    }
    case 16:
      return int64_t(s.length);
    case 17:
      return int64_t(s.format.channels);
    case 18:
      return int64_t(s.format.bits);
    case 19:
      return int64_t(s.format.rate);
    case 20:
      return Level(s, false);
    case 21:
      return Level(s, true);
    case 22:
      return int64_t(s.source_kind);
  }
  return std::monostate{};
}

void Store(const vm::OutputVariableRef& out, const InfoValue& value) {
  if (const int64_t* i = std::get_if<int64_t>(&value)) {
    vm::StoreInteger(out, *i);
  } else if (const std::string* t = std::get_if<std::string>(&value)) {
    vm::StoreText(out, *t);
  } else {
    vm::StoreZero(out);
  }
}

int8_t CmdSoundInfo() {
  if (vm::FetchArguments(kSoundInfo) != 0) return -1;
  NormalisedPath name;
  if (!NormaliseSoundName(vm::Text(vm::Given(0)), &name)) return -1;
  const vm::OutputVariableRef out = vm::OutputVariable(vm::Given(kInfoResult));
  std::vector<InfoValue> results;
  {
    platform::MutexLock lock(Lock());
    const SoundState* s = StateOf(FindSound(name));
    if (s) {
      // The loop stops at the first of selectors 1 to 7 that is given, and that value alone is
      // returned.
      for (int what = 1; what <= 7 && results.empty(); ++what) {
        if (IsGiven(what)) results.push_back(InfoOf(*s, what));
      }
      if (results.empty()) {
        // Selector 9 is read before selector 8; every given selector here adds one value in this
        // order.
        constexpr int kOrder[] = {9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
        for (int what : kOrder) {
          if (IsGiven(what)) results.push_back(InfoOf(*s, what));
        }
      }
    } else {
      // A name with no sound stores zero.
      results.push_back(std::monostate{});
    }
  }
  // Values are stored after the lock is released, in the order collected, all to the same output
  // variable.
  for (const InfoValue& value : results) Store(out, value);
  return 0;
}

// Both arguments are ignored; the value is always SoundMode().
int64_t ReadSoundSwitch(int32_t, int64_t) {
  return SoundMode();
}

}  // namespace

void RegisterSoundCommands() {
  vm::RegisterCommand(script::CommandId::SOUND, CmdSound);
  vm::RegisterCommand(script::CommandId::SOUNDDEL, CmdSoundDel);
  vm::RegisterCommand(script::CommandId::SOUNDINFO, CmdSoundInfo);
  // System variable 4 reads through ReadSoundSwitch.
  vm::BindSystemIntegers(4, 4, ReadSoundSwitch);
}

}  // namespace corvane::sound
