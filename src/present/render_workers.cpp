/*
 * Runs up to four worker threads that each take one RenderJob per Run and pass it to the handler
 * registered for its kind. Each worker blocks on its auto-reset start event. Run writes the job,
 * sets start, waits for accepted, then waits on done. Stop raises stopping_ and wakes each running
 * worker so its loop exits.
 */
#include "present/render_workers.h"

#include <algorithm>
#include <array>

#include "runtime/diag.h"
#include "platform/thread.h"
#include "platform/thread_event.h"

namespace corvane::present {
namespace {

constexpr int kMaxWorkers = 4;

// The kinds table. Few kinds exist and they are looked up once per job, so a short list beats a
// sparse array indexed by kinds up to 1000.
struct KindEntry {
  int32_t kind = kJobNone;
  JobHandler handler = nullptr;
};
// An entry with a null handler is free, whatever its kind.
std::array<KindEntry, 16> g_kinds;

JobHandler HandlerFor(int32_t kind) {
  for (const KindEntry& entry : g_kinds) {
    if (entry.handler && entry.kind == kind) return entry.handler;
  }
  return nullptr;
}

std::unique_ptr<RenderWorkers> g_engine_pool;

}  // namespace

void SetJobHandler(int32_t kind, JobHandler handler) {
  for (KindEntry& entry : g_kinds) {
    // A known kind is overwritten, even with null, which frees its entry.
    if (entry.handler && entry.kind == kind) {
      entry.handler = handler;
      return;
    }
  }
  if (!handler) return;
  // A new kind takes the first free entry; with all 16 in use it is not recorded.
  for (KindEntry& entry : g_kinds) {
    if (!entry.handler) {
      entry = KindEntry{kind, handler};
      return;
    }
  }
}

int RenderWorkerCount(int processors, bool single_worker) {
  int upper = single_worker ? 1 : kMaxWorkers;
  // For example, 8 processors give 4 workers, 0 give 1, and single_worker caps the count at 1.
  return std::min(upper, std::max(processors, 1));
}

struct RenderWorkers::Worker {
  RenderWorkers* pool = nullptr;
  int index = 0;
  RenderJob job;
  platform::ThreadEvent start{platform::ThreadEvent::Reset::kAuto, false};
  platform::ThreadEvent accepted{platform::ThreadEvent::Reset::kAuto, false};
  // Starts set, so a wait on an idle worker returns at once.
  platform::ThreadEvent done{platform::ThreadEvent::Reset::kManual, true};
  platform::Thread thread;
};

RenderWorkers::RenderWorkers() = default;

RenderWorkers::~RenderWorkers() {
  Stop();
}

void RenderWorkers::WorkerLoop(void* context) {
  Worker& self = *static_cast<Worker*>(context);
  for (;;) {
    self.start.Wait();
    // done is cleared before accepted is set, so Run's later wait on done cannot return on the
    // previous job's signal.
    self.done.Clear();
    self.accepted.Set();
    // Stop's wake-up leaves here, and done is set after the loop so no waiter stays blocked.
    if (self.pool->stopping_.load()) break;
    // A kind without a handler runs nothing but still signals done.
    if (JobHandler handler = HandlerFor(self.job.kind)) handler(self.job, self.index);
    self.done.Set();
  }
  self.done.Set();
}

RenderWorkers::StartResult RenderWorkers::Start(int count) {
  Stop();
  stopping_ = false;
  count = std::clamp(count, 1, kMaxWorkers);
  for (int i = 0; i < count; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->pool = this;
    worker->index = i;
    workers_.push_back(std::move(worker));
  }
  // The events cannot fail to exist on this platform layer; threads can.
  for (auto& worker : workers_) {
    if (!worker->thread.Start(&RenderWorkers::WorkerLoop, worker.get())) {
      // Wakes and joins only the threads already running; workers that never started are dropped.
      Stop();
      return StartResult::kThreadFailed;
    }
  }
  return StartResult::kOk;
}

void RenderWorkers::Stop() {
  if (workers_.empty()) return;
  stopping_ = true;
  for (auto& worker : workers_) {
    if (worker->thread.Running()) worker->start.Set();
  }
  for (auto& worker : workers_) worker->thread.Join();
  workers_.clear();
}

void RenderWorkers::Run(std::span<const RenderJob> jobs) {
  size_t used = std::min(jobs.size(), workers_.size());
  for (size_t i = 0; i < used; ++i) {
    workers_[i]->job = jobs[i];
    workers_[i]->start.Set();
    workers_[i]->accepted.Wait();
  }
  for (size_t i = 0; i < used; ++i) workers_[i]->done.Wait();
}

void RenderWorkers::RunRows(int32_t kind, int32_t first, int32_t rows, void* params) {
  std::array<RenderJob, kMaxWorkers> jobs;
  int64_t n = count();
  for (int64_t i = 0; i < n; ++i) {
    jobs[i].kind = kind;
    // For example, first 0, 10 rows and 4 workers give 0-2, 2-5, 5-7 and 7-10; int64 keeps i ×
    // rows from overflowing.
    jobs[i].first_row = static_cast<int32_t>(first + i * rows / n);
    jobs[i].end_row = static_cast<int32_t>(first + (i + 1) * rows / n);
    jobs[i].params = params;
  }
  Run(std::span<const RenderJob>(jobs.data(), static_cast<size_t>(n)));
}

bool StartRenderWorkers(int count) {
  auto pool = std::make_unique<RenderWorkers>();
  RenderWorkers::StartResult result = pool->Start(count);
  if (result != RenderWorkers::StartResult::kOk) {
    ShowStartFailure(result);
    return false;
  }
  // Any old pool is destroyed here and its threads joined; a failed start leaves it in place.
  g_engine_pool = std::move(pool);
  return true;
}

void StopRenderWorkers() {
  g_engine_pool.reset();
}

RenderWorkers* ActiveRenderWorkers() {
  return g_engine_pool.get();
}

void ShowStartFailure(RenderWorkers::StartResult result) {
  if (result == RenderWorkers::StartResult::kOk) return;
  const char* what = result == RenderWorkers::StartResult::kEventFailed
                         ? "イベントが作成できませんでした。"
                         : "スレッドが起動できませんでした。";
  ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError, "%s",
              Sjis(std::string("[エラー]\n\n") + what).c_str());
}

}  // namespace corvane::present
