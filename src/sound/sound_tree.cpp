// The sound tree's nodes and records, and how volumes, pans and frequencies reach the voices.
#include "platform/platform.h"
#include "runtime/critical_section.h"
#include "sound/sound_core.h"
#include "sound/volume_law.h"

namespace corvane::sound {

// One shared instance, created on first use.
SoundSystem& Sys() {
  static SoundSystem system;
  return system;
}

SoundState* StateOf(const ObjectNode* node) {
  // A node's record is taken to be a SoundState; AttachState is what sets it.
  return node ? static_cast<SoundState*>(node->record) : nullptr;
}

namespace {

ObjectNode* AttachState(ObjectNode* node, int32_t key1, int32_t key2) {
  if (!node) return nullptr;
  auto* state = new SoundState;
  state->node = node;
  state->key1 = key1;
  state->key2 = key2;
  node->record = state;
  return node;
}

void FreeStates(ObjectNode* node) {
  // Children are freed before their parent, each releasing its source first.
  for (ObjectNode* c = node->first_child; c; c = c->next_sibling) FreeStates(c);
  if (SoundState* s = StateOf(node)) {
    ReleaseSource(*s);
    delete s;
    node->record = nullptr;
  }
}

}  // namespace

ObjectNode* CreateSoundNode(std::string_view path, bool is_group, int32_t key1, int32_t key2) {
  if (!Sys().root) return nullptr;
  return AttachState(CreateNode(Sys().root, path, is_group, key1), key1, key2);
}

ObjectNode* CreateRootChild(std::string_view name, bool is_group, int32_t key1, int32_t key2) {
  if (!Sys().root) return nullptr;
  return AttachState(CreateChild(Sys().root, name, is_group, key1), key1, key2);
}

void FreeSoundTree() {
  SoundSystem& sys = Sys();
  if (!sys.root) return;
  FreeStates(sys.root);
  DestroyNode(sys.root);
  sys.root = nullptr;
}

int64_t EffectiveVolume(const SoundState& s) {
  return s.enabled == 1 ? s.volume : 0;
}

// Each ancestor with a state scales the level by its own volume out of 256: own 256 under a group
// at 128 gives 128; if any group is disabled, the result is 0.
int64_t LevelWithGroups(const ObjectNode* node, int64_t own_level) {
  int64_t level = own_level;
  for (const ObjectNode* p = node ? node->parent : nullptr; p; p = p->parent) {
    const SoundState* g = StateOf(p);
    if (!g) break;  // the tree's root has no state and ends the walk
    level = (level * EffectiveVolume(*g)) >> 8;
  }
  return level;
}

void ApplyLevel(SoundState& s, int64_t own_level) {
  s.output_level = own_level;
  if (!s.voice) return;
  // The pan and the group-scaled level are applied together, so a pan change must also pass
  // through here.
  const ChannelGains g = GainsFor(LevelWithGroups(s.node, own_level), s.pan);
  s.voice->SetGains(g.left, g.right);
}

void ApplyVolumeChange(SoundState& s) {
  // A group has no voice of its own: a change to it reapplies the level of every state below it.
  if (!s.node || !s.node->is_group) {
    ApplyLevel(s, EffectiveVolume(s));
    return;
  }
  ForEachBelow(s.node, [](ObjectNode* n) {
    if (SoundState* c = StateOf(n)) ApplyLevel(*c, EffectiveVolume(*c));
  });
}

void ApplyPan(SoundState& s) {
  // Reuses the stored level, since gains mix level and pan.
  ApplyLevel(s, s.output_level);
}

void ApplyFrequency(SoundState& s) {
  if (s.voice) s.voice->SetSourceRate(PlaybackRate(s.format.rate, s.frequency));
}

}  // namespace corvane::sound
