/*
 * Keeps one SystemFacts object for the process; Facts gives read-only access to it.
 */
#include "core/system_facts.h"

namespace corvane::core {

SystemFacts& MutableFacts() {
  static SystemFacts facts;
  return facts;
}

const SystemFacts& Facts() {
  return MutableFacts();
}

}  // namespace corvane::core
