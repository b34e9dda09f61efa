// Fuzzes the engine image decoder: the header checks and the four part decoders. Each input is
// decoded on the calling thread and again with two render workers; both must agree on the
// outcome and, on success, on every pixel.
#include <cstdint>
#include <cstring>

#include "image/decoders.h"
#include "image_fuzz.h"
#include "present/render_workers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane;
  static present::RenderWorkers workers;
  static const bool started = workers.Start(2) == present::RenderWorkers::StartResult::kOk;
  if (!started) __builtin_trap();
  fuzz::InstallQuietHeadless();
  std::span<const uint8_t> file(data, size);

  fuzz::ForgetReports();
  image::PixelBuffer one_thread;
  image::ImageTarget first{0, 0, &one_thread, false};
  int rc = image::DecodeEngineImage(file, "fuzz", first, nullptr);
  fuzz::CheckDecoded(rc, first);

  fuzz::ForgetReports();
  image::PixelBuffer two_workers;
  image::ImageTarget second{0, 0, &two_workers, false};
  int threaded_rc = image::DecodeEngineImage(file, "fuzz", second, &workers);
  fuzz::CheckDecoded(threaded_rc, second);

  if (rc != threaded_rc) __builtin_trap();
  if (rc == 0 && std::memcmp(one_thread.data(), two_workers.data(), one_thread.size_bytes()) != 0) {
    __builtin_trap();
  }
  return 0;
}
