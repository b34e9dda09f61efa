#include "platform/platform.h"

#include "platform/headless/headless_platform.h"

namespace corvane::platform {
namespace {
Platform* g_backend = nullptr;
}

Platform& Get() {
  if (!g_backend) {
    static HeadlessPlatform fallback;
    g_backend = &fallback;
  }
  return *g_backend;
}

void Install(Platform* backend) { g_backend = backend; }

}  // namespace corvane::platform
