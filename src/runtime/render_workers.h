// The render workers: a small pool of threads that the main thread hands row ranges of pixel work
// to. One thread only (the main thread) hands out jobs, and it waits until every worker it used
// is done, so jobs never overlap and pixel buffers need no locks: each worker writes its own
// rows and only reads what is shared.
//
// Each worker has three events: start (auto-reset) wakes it for a job, accepted (auto-reset)
// tells the main thread that the worker has taken its job record, done (manual-reset, set while
// idle) tells that the job is finished. The accepted hand-off means a job record is never written
// while its worker still reads the previous one.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace corvane::runtime {

// What a job does. The numbers are the job kinds of the renderer; a kind without a handler is
// accepted and completed without work, so the compositor's kinds can be added as they are built.
enum JobKind : int32_t {
  kJobNone = 0,
  kJobScaleNearest = 11,   // window scaling, nearest neighbour, by output rows
  kJobScaleBilinear = 21,  // window scaling, bilinear, by output rows
  kJobEffectScale = 41,    // rows of the effect command's scaling method 41
  kJobDrawOpaque = 101,    // layer drawing, by destination rows, in its four forms
  kJobDrawRule = 102,
  kJobDrawAlpha = 103,
  kJobDrawRuleAlpha = 104,
  kJobDrawLayers = 105,  // a frame's layers in order, by destination rows in cache-sized bands
  kJobDecodeImagePart = 1000,  // one part of an engine image; worker i decodes part i + 1
};

struct RenderJob {
  int32_t kind = kJobNone;
  int32_t first_row = 0;  // the rows [first_row, end_row) this worker does
  int32_t end_row = 0;
  void* params = nullptr;  // the kind's parameter record, owned by whoever posts the job
};

// Runs one job on worker `worker` (0-based). Must touch only the job's own rows of a destination.
using JobHandler = void (*)(const RenderJob& job, int worker);

// Registers the handler of a kind (nullptr removes it). Call it on the main thread while no job
// runs; a subsystem registers its kinds before it posts its first job.
void SetJobHandler(int32_t kind, JobHandler handler);

// The number of workers for a machine: one per processor, between one and four; one when the
// system settings ask for a single worker.
int RenderWorkerCount(int processors, bool single_worker);

class RenderWorkers {
 public:
  enum class StartResult { kOk, kEventFailed, kThreadFailed };

  RenderWorkers();
  ~RenderWorkers();  // stops the workers that are running
  RenderWorkers(const RenderWorkers&) = delete;
  RenderWorkers& operator=(const RenderWorkers&) = delete;

  // Creates count workers (1..4) and starts their threads. On failure the workers started so
  // far are stopped again.
  StartResult Start(int count);
  // Sets the pool's own stop flag, wakes every worker and waits until all threads have ended.
  void Stop();
  int count() const { return static_cast<int>(workers_.size()); }

  // Hands jobs[i] to worker i, each after the previous worker has accepted its job, and returns
  // when all of them are done. At most count() jobs.
  void Run(std::span<const RenderJob> jobs);

  // Splits rows [first, first + rows) among all workers (worker i gets
  // [first + i * rows / n, first + (i + 1) * rows / n)) and runs the kind on them.
  void RunRows(int32_t kind, int32_t first, int32_t rows, void* params);

 private:
  struct Worker;
  static void WorkerLoop(void* context);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::atomic<bool> stopping_{false};
};

// --- The engine's pool ----------------------------------------------------------------------

// Start-up: starts the engine's pool with count workers. When an event or a thread cannot be
// created it shows the start-up failure message and returns false; start-up then stops.
bool StartRenderWorkers(int count);
// Shutdown: stops the engine's pool. Nothing happens when none runs.
void StopRenderWorkers();
// The engine's pool, or nullptr before start-up and after shutdown.
RenderWorkers* ActiveRenderWorkers();

// Shows the message of a failed start: "[エラー]", a blank line, and what could not be created.
void ShowStartFailure(RenderWorkers::StartResult result);

}  // namespace corvane::runtime
