/*
 * Checks ParseWav, which walks a RIFF image's chunks into a WavLayout, and ConvertToPcm, which
 * turns that layout's sample data into PCM. The test images come from the test WAV builder.
 * Parsing must succeed before conversion, and the helpers below chain the two steps and read the
 * result back as 16-bit samples. The cases cover chunk walking, malformed headers and formats,
 * hand-decoded IMA and MS ADPCM blocks, and the generated silent clip.
 */
#include "sound/wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sound/sound_core.h"
#include "wav_builder.h"

namespace corvane::sound {
namespace {

using testing::Bytes;
using testing::Chunk;
using testing::FormatChunkData;
using testing::PutLe;
using testing::Riff;

// Block align is channels times bytes per sample, so Pcm(2, 16) declares 4 and stays consistent;
// cases that want an inconsistent value call FormatChunkData directly.
Bytes Pcm(uint16_t channels, uint16_t bits, uint32_t rate = 8000) {
  return FormatChunkData(1, channels, rate, uint16_t(channels * bits / 8), bits);
}

TEST(WavFile, WalksPastOtherChunksAndOddSizes) {
  const Bytes image = Riff({Chunk("LIST", Bytes(5, 'x')), Chunk("fmt ", Pcm(2, 16)),
                            Chunk("junk", Bytes(3, 0)), Chunk("data", Bytes(8, 7))});
  WavLayout w;
  ASSERT_TRUE(ParseWav(image.data(), image.size(), &w));
  EXPECT_EQ(w.tag, kWavePcm);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.rate, 8000u);
  EXPECT_EQ(w.bits, 16);
  // RIFF header 12, LIST 8 + 5 + pad, fmt 8 + 16, junk 8 + 3 + pad, data header 8.
  EXPECT_EQ(w.data_offset, 12u + 14 + 24 + 12 + 8);
  EXPECT_EQ(w.data_size, 8u);
}

// Each image differs from a valid one in the single respect its what string names, and ParseWav
// must return false for every one; the near-4 GB case declares a size far beyond both the file and
// the RIFF size.
TEST(WavFile, RefusesHostileFiles) {
  const Bytes good_data = Chunk("data", Bytes(4, 0));
  const struct {
    const char* what;
    Bytes image;
  } cases[] = {
      {"too short", Bytes{'R', 'I', 'F', 'F'}},
      {"not RIFF",
       [] {
         Bytes b = Riff({Chunk("fmt ", Pcm(1, 8)), Chunk("data", Bytes(4, 0))});
         // Offset 0 holds the RIFF id, so changing this one byte breaks it.
         b[0] = 'X';
         return b;
       }()},
      {"not WAVE",
       [] {
         Bytes b = Riff({Chunk("fmt ", Pcm(1, 8)), Chunk("data", Bytes(4, 0))});
         // Offset 8 holds the WAVE form type that follows the RIFF size.
         b[8] = 'X';
         return b;
       }()},
      {"RIFF size past the file", Riff({Chunk("fmt ", Pcm(1, 8)), good_data}, 1000)},
      {"chunk past the RIFF size",
       Riff({Chunk("fmt ", Pcm(1, 8)), Chunk("data", Bytes(4, 0), 99)})},
      {"chunk size near 4 GB",
       Riff({Chunk("fmt ", Pcm(1, 8)), Chunk("data", Bytes(4, 0), 0xFFFFFFF0)})},
      {"no data chunk", Riff({Chunk("fmt ", Pcm(1, 8))})},
      {"no format chunk", Riff({good_data})},
      {"short format chunk",
       [&] {
         Bytes f = Pcm(1, 8);
         // Cutting the 16-byte PCM format data to 14 bytes drops the bits-per-sample field.
         f.resize(14);
         return Riff({Chunk("fmt ", f), good_data});
       }()},
      {"rate 0", Riff({Chunk("fmt ", Pcm(1, 8, 0)), good_data})},
      {"rate above a million", Riff({Chunk("fmt ", Pcm(1, 8, 1000001)), good_data})},
      {"no channels", Riff({Chunk("fmt ", FormatChunkData(1, 0, 8000, 1, 8)), good_data})},
      {"three channels", Riff({Chunk("fmt ", FormatChunkData(1, 3, 8000, 3, 8)), good_data})},
      {"24-bit samples", Riff({Chunk("fmt ", FormatChunkData(1, 1, 8000, 3, 24)), good_data})},
      {"block align 0", Riff({Chunk("fmt ", FormatChunkData(1, 1, 8000, 0, 16)), good_data})},
      {"block align inconsistent",
       Riff({Chunk("fmt ", FormatChunkData(1, 2, 8000, 2, 16)), good_data})},
  };
  for (const auto& c : cases) {
    WavLayout w;
    EXPECT_FALSE(ParseWav(c.image.data(), c.image.size(), &w)) << c.what;
  }
}

// The && runs ConvertToPcm only on a layout that parsed; when parsing fails, pcm is returned
// untouched and empty.
Bytes ParseAndConvert(const Bytes& image, PcmFormat* format, bool* ok) {
  WavLayout w;
  Bytes pcm;
  *ok = ParseWav(image.data(), image.size(), &w) && ConvertToPcm(image.data(), w, &pcm, format);
  return pcm;
}

std::vector<int16_t> AsSamples(const Bytes& pcm) {
  std::vector<int16_t> s;
  // Bytes are read as little-endian pairs, and a trailing odd byte is dropped.
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) s.push_back(int16_t(pcm[i] | pcm[i + 1] << 8));
  return s;
}

TEST(WavFile, ImaAdpcmDecodesToHandComputedSamples) {
  // One mono block: header sample 0, step index 0, then the bytes 0x07 and 0x80 (low nibble
  // first): 7 -> +11 (index 8); 0 -> +2 (step 16; index 7); 0 -> +1 (step 14; index 6);
  // 8 -> -1 (step 13: 13 >> 3; index 5).
  Bytes block;
  PutLe(&block, 0, 2);
  block.push_back(0);
  block.push_back(0);
  block.push_back(0x07);
  block.push_back(0x80);
  block.push_back(0x00);
  block.push_back(0x00);
  const Bytes image = Riff(
      {Chunk("fmt ", FormatChunkData(0x11, 1, 22050, 8, 4, {2, 0, 9, 0})), Chunk("data", block)});
  PcmFormat f;
  bool ok;
  const std::vector<int16_t> samples = AsSamples(ParseAndConvert(image, &f, &ok));
  ASSERT_TRUE(ok);
  EXPECT_EQ(f.bits, 16);
  // The output is 16-bit mono, so each frame is two bytes.
  EXPECT_EQ(f.block_align, 2);
  EXPECT_EQ(f.rate, 22050u);
  ASSERT_EQ(samples.size(), 9u);
  // Only the first five samples are traced by hand; the last four come from the two zero data
  // bytes.
  EXPECT_EQ((std::vector<int16_t>(samples.begin(), samples.begin() + 5)),
            (std::vector<int16_t>{0, 11, 13, 14, 13}));
}

TEST(WavFile, MsAdpcmDecodesToHandComputedSamples) {
  // Mono block: predictor 0 (coefficients 256, 0), delta 16, sample1 100, sample2 50, then 0x1F:
  // high nibble 1 -> 100 + 16 = 116, low nibble F (-1) -> 116 - 16 = 100 (delta stays 16).
  Bytes block = {0};
  PutLe(&block, 16, 2);
  PutLe(&block, 100, 2);
  PutLe(&block, 50, 2);
  block.push_back(0x1F);
  const Bytes image =
      Riff({Chunk("fmt ", FormatChunkData(2, 1, 11025, 8, 4)), Chunk("data", block)});
  PcmFormat f;
  bool ok;
  const std::vector<int16_t> samples = AsSamples(ParseAndConvert(image, &f, &ok));
  ASSERT_TRUE(ok);
  // The second header sample comes out first, then the first, then one sample per nibble, high
  // nibble first.
  EXPECT_EQ(samples, (std::vector<int16_t>{50, 100, 116, 100}));
}

// Every case carries the same 16 data bytes, so only the format chunk can be at fault.
TEST(WavFile, CompressedFormatsThatCannotBeConvertedFail) {
  const struct {
    const char* what;
    Bytes format;
  } cases[] = {
      {"unknown tag", FormatChunkData(0x55, 1, 8000, 8, 4)},
      {"IMA block align below its header", FormatChunkData(0x11, 2, 8000, 8, 4)},
      {"MS coefficient table past the chunk",
       [] {
         Bytes extra;
         // The size field claims 32 extra bytes, but only these 6 follow, and 7 coefficient pairs
         // would need 28 bytes more.
         PutLe(&extra, 32, 2);  // extra size
         PutLe(&extra, 8, 2);   // samples per block
         PutLe(&extra, 7, 2);   // 7 pairs, but none follow
         return FormatChunkData(2, 1, 8000, 16, 4, extra);
       }()},
  };
  for (const auto& c : cases) {
    PcmFormat f;
    bool ok;
    ParseAndConvert(Riff({Chunk("fmt ", c.format), Chunk("data", Bytes(16, 0x11))}), &f, &ok);
    EXPECT_FALSE(ok) << c.what;
  }
}

}  // namespace
}  // namespace corvane::sound

namespace corvane::sound {
namespace {

TEST(WavFile, TheGeneratedSilentClipIsA4044ByteWavOf8kHzSilence) {
  const std::vector<uint8_t> clip = SilentClipImage();
  // After the 44 header bytes there are 4000 bytes of samples.
  ASSERT_EQ(clip.size(), 4044u);
  const uint8_t header[44] = {'R', 'I', 'F',  'F',  0xC4, 0x0F, 0,    0,    'W',  'A', 'V',
                              'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,   0,
                              1,   0,   0x40, 0x1F, 0,    0,    0x40, 0x1F, 0,    0,   1,
                              0,   8,   0,    'd',  'a',  't',  'a',  0xA0, 0x0F, 0,   0};
  EXPECT_TRUE(std::equal(std::begin(header), std::end(header), clip.begin()));
  // 128 is the midpoint of unsigned 8-bit samples, so every sample is silence.
  EXPECT_TRUE(std::all_of(clip.begin() + 44, clip.end(), [](uint8_t b) { return b == 128; }));
  WavLayout w;
  ASSERT_TRUE(ParseWav(clip.data(), clip.size(), &w));
  // At one byte per sample and 8000 samples a second, the average byte rate is 8000.
  EXPECT_EQ(PcmFormatOf(w).average_bytes, 8000u);
}

}  // namespace
}  // namespace corvane::sound
