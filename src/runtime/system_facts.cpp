/*
 * Keeps one lazily built, process-wide SystemFacts; Facts hands out a read-only view of it.
 */
#include "runtime/system_facts.h"

namespace corvane::runtime {

SystemFacts& MutableFacts() {
  static SystemFacts facts;
  return facts;
}

const SystemFacts& Facts() {
  return MutableFacts();
}

}  // namespace corvane::runtime
