/*
 * Decodes Ogg Vorbis out of a file image held by the caller. Open points Impl at the image, hands
 * the four callbacks to libvorbisfile with Impl as their source, and keeps the stream only if it
 * passes the format checks. The other methods forward to the ov_ calls on the open file, and give
 * 0, false or -1 when nothing is open. Close runs first in Open, so a stream object can be
 * reopened over another image.
 */
#include "sound/vorbis_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace corvane::sound {

struct VorbisStream::Impl {
  OggVorbis_File file{};
  bool open = false;
  const uint8_t* image = nullptr;
  size_t size = 0;
  size_t position = 0;
};

namespace {

// Returns whole items, as fread does: with size 1, count 4096 and 100 bytes left, it copies 100
// bytes and returns 100; once position reaches size, every read returns 0, which libvorbisfile
// takes as the end.
size_t ReadImage(void* out, size_t size, size_t count, void* source) {
  auto* s = static_cast<VorbisStream::Impl*>(source);
  if (size == 0 || s->position >= s->size) return 0;
  const size_t want = size * count;
  const size_t n = std::min(want, s->size - s->position);
  std::memcpy(out, s->image + s->position, n);
  s->position += n;
  return n / size;
}

int SeekImage(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<VorbisStream::Impl*>(source);
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<int64_t>(s->position);
      break;
    case SEEK_END:
      base = static_cast<int64_t>(s->size);
      break;
    default:
      return -1;
  }
  const int64_t to = base + offset;
  // A position before the start cannot be represented; one past the end reads nothing.
  if (to < 0) return -1;
  s->position = static_cast<size_t>(to);
  return 0;
}

int CloseImage(void*) {
  return 0;
}

long TellImage(void* source) {
  return static_cast<long>(static_cast<VorbisStream::Impl*>(source)->position);
}

}  // namespace

VorbisStream::VorbisStream() : impl_(new Impl) {}
VorbisStream::~VorbisStream() {
  Close();
}

bool VorbisStream::Open(const uint8_t* image, size_t size) {
  Close();
  impl_->image = image;
  impl_->size = size;
  impl_->position = 0;
  const ov_callbacks callbacks{ReadImage, SeekImage, CloseImage, TellImage};
  if (ov_open_callbacks(impl_.get(), &impl_->file, nullptr, 0, callbacks) != 0) return false;
  // Marked open before the checks so that Close, on any failed check, calls ov_clear on the
  // half-set-up file.
  impl_->open = true;
  vorbis_info* info = nullptr;
  // Only seekable single-stream files with one or two channels and a rate of 1..1000000 are kept,
  // so the time and PCM seeks can work and Channels and Rate stay in those ranges.
  if (!ov_seekable(&impl_->file) || ov_streams(&impl_->file) != 1 ||
      !(info = ov_info(&impl_->file, -1)) || info->channels < 1 || info->channels > 2 ||
      info->rate <= 0 || info->rate > 1000000) {
    Close();
    return false;
  }
  channels_ = static_cast<uint16_t>(info->channels);
  rate_ = static_cast<uint32_t>(info->rate);
  return true;
}

void VorbisStream::Close() {
  if (impl_->open) ov_clear(&impl_->file);
  impl_->open = false;
}

double VorbisStream::TotalSeconds() {
  if (!impl_->open) return 0;
  const double t = ov_time_total(&impl_->file, -1);
  // ov_time_total reports errors as negatives; they come out as 0 seconds.
  return t < 0 ? 0 : t;
}

bool VorbisStream::SeekTime(double seconds) {
  return impl_->open && ov_time_seek(&impl_->file, seconds) == 0;
}

bool VorbisStream::SeekPcm(int64_t sample) {
  return impl_->open && ov_pcm_seek(&impl_->file, sample) == 0;
}

int64_t VorbisStream::TellPcm() {
  return impl_->open ? ov_pcm_tell(&impl_->file) : 0;
}

long VorbisStream::Read(uint8_t* out, uint32_t n) {
  if (!impl_->open) return -1;
  int section = 0;
  // Arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples; the logical section is not
  // used, since Open allows only one stream.
  const long got =
      ov_read(&impl_->file, reinterpret_cast<char*>(out), static_cast<int>(n), 0, 2, 1, &section);
  return got;
}

}  // namespace corvane::sound
