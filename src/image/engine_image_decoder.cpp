// Decoder of the engine's own format (engine_image_format.h). The file's two parts decode
// independently, on workers 0 and 1 when the pool has two or more workers, else in order on the
// calling thread; both paths run the same part decoder, so they write the same pixels and fail
// on the same files.
#include <webp/decode.h>

#include <cstring>

#include "runtime/diag.h"
#include "image/decoders.h"
#include "image/engine_image_format.h"
#include "image/image_errors.h"
#include "present/render_workers.h"
#include "resource/codecs/snappy_codec.h"
#include "resource/codecs/zlib_codec.h"

namespace corvane::image {
namespace {

// One part's work: where its stored bytes are, where its pixels go, and how it went.
struct PartJob {
  uint32_t method = qcg::kMethodNone;
  int32_t width = 0;
  const uint8_t* stored = nullptr;
  uint32_t stored_size = 0;
  uint8_t* pixels = nullptr;
  uint32_t decoded_size = 0;
  bool ok = false;
};

bool DecodeWebpPart(const PartJob& job) {
  int width = 0, height = 0;
  if (!WebPGetInfo(job.stored, job.stored_size, &width, &height)) return false;
  // The part must be whole rows of the image and fill exactly its share of the buffer.
  if (width != job.width || uint64_t(width) * uint64_t(height) * 4 != job.decoded_size) {
    return false;
  }
  return WebPDecodeBGRAInto(job.stored, job.stored_size, job.pixels, job.decoded_size, width * 4) !=
         nullptr;
}

// A part counts as decoded only when it produced exactly its decoded size.
bool DecodePart(const PartJob& job) {
  if (job.decoded_size == 0) return true;
  switch (job.method) {
    case qcg::kMethodNone:
      std::memcpy(job.pixels, job.stored, job.decoded_size);
      return true;
    case qcg::kMethodZlib: {
      uint32_t length = job.decoded_size;
      return resource::ZlibInflate(job.pixels, &length, job.stored, job.stored_size) ==
                 resource::kZlibOk &&
             length == job.decoded_size;
    }
    case qcg::kMethodSnappy: {
      size_t length = job.decoded_size;
      return resource::SnappyUncompress(job.stored, job.stored_size, job.pixels, &length) == 0 &&
             length == job.decoded_size;
    }
    case qcg::kMethodWebp:
      return DecodeWebpPart(job);
  }
  return false;
}

void DecodePartOnWorker(const present::RenderJob& job, int) {
  auto* part = static_cast<PartJob*>(job.params);
  part->ok = DecodePart(*part);
}

// The checks a file must pass before anything is decoded: a known method, both parts inside the
// file, decoded sizes that fill the image exactly, and stored parts of method 0 that are as
// large as what they decode to. Sizes are added in 64 bits so that no sum wraps.
bool PartsFit(const qcg::Header& header, size_t file_size) {
  if (header.method > qcg::kLastMethod) return false;
  const qcg::Part* parts = header.parts;
  uint64_t stored = uint64_t(parts[0].stored_size) + parts[1].stored_size;
  uint64_t decoded = uint64_t(parts[0].decoded_size) + parts[1].decoded_size;
  uint64_t image = uint64_t(header.width) * header.height * 4;
  if (qcg::kHeaderSize + stored > file_size || decoded != image) return false;
  if (header.method == qcg::kMethodNone) {
    for (const qcg::Part& part : header.parts) {
      if (part.stored_size != part.decoded_size) return false;
    }
  }
  return true;
}

void DecodeParts(PartJob (&jobs)[qcg::kPartCount], present::RenderWorkers* workers) {
  if (workers && workers->count() >= qcg::kPartCount) {
    present::SetJobHandler(present::kJobDecodeImagePart, &DecodePartOnWorker);
    present::RenderJob posted[qcg::kPartCount];
    for (int i = 0; i < qcg::kPartCount; ++i) {
      posted[i] = present::RenderJob{present::kJobDecodeImagePart, 0, 0, &jobs[i]};
    }
    workers->Run(posted);
    return;
  }
  for (PartJob& job : jobs) {
    job.ok = DecodePart(job);
    if (!job.ok) return;  // later parts are not needed once one failed
  }
}

}  // namespace

int DecodeEngineImage(FileBytes file, std::string_view name, ImageTarget& target,
                      present::RenderWorkers* workers) {
  if (file.size() < qcg::kHeaderSize) {
    ShowFileCheckError();
    return -1;
  }
  qcg::Header header = qcg::ParseHeader(file.data());
  // A wrong magic is only a warning: the rest of the file may still be a good image.
  if (!header.magic_ok) ShowFileCheckError();
  if (!FitsSideLimit(header.width, header.height)) {
    ReportFileError(kErrorTooLarge, name);
    return -1;
  }
  int32_t width = static_cast<int32_t>(header.width);
  // Both parts together cover every pixel, so the buffer need not be cleared first: a pass
  // fewer on the one thread before the workers start.
  if (!AllocatePixels(target, width, static_cast<int32_t>(header.height), name,
                      PixelBuffer::Pixels::kUncleared)) {
    return -1;
  }
  target.has_alpha = true;
  if (!PartsFit(header, file.size())) {
    target.pixels->Clear();
    ShowFileCheckError();
    return -1;
  }

  PartJob jobs[qcg::kPartCount];
  const uint8_t* stored = file.data() + qcg::kHeaderSize;
  uint8_t* pixels = target.pixels->data();
  for (int i = 0; i < qcg::kPartCount; ++i) {
    const qcg::Part& part = header.parts[i];
    jobs[i] = PartJob{header.method, width, stored, part.stored_size, pixels, part.decoded_size};
    stored += part.stored_size;
    pixels += part.decoded_size;
  }
  DecodeParts(jobs, workers);
  for (int i = 0; i < qcg::kPartCount; ++i) {
    if (jobs[i].ok) continue;
    target.pixels->Clear();  // a failed load leaves no half-decoded picture behind
    ShowMessage("", platform::MessageBoxKind::kOk, platform::MessageBoxIcon::kError,
                "Uncompress Status Error %d.", i + 1);
    return -1;
  }
  return 0;
}

int DecodeEngineImage(FileBytes file, std::string_view name, ImageTarget& target) {
  return DecodeEngineImage(file, name, target, present::ActiveRenderWorkers());
}

}  // namespace corvane::image
