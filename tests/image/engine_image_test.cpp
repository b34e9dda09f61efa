// The engine's own image format: every method decodes to the pixels it was made from, two
// workers give the same pixels as one thread, and damaged files are refused with their messages.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "image/decoders.h"
#include "image/engine_image_format.h"
#include "image_test_support.h"
#include "present/render_workers.h"
#include "resource/file_request.h"

namespace corvane::image::testing {
namespace {

// The four methods the writer accepts; the tests show that method 4 is refused.
constexpr uint32_t kMethods[] = {qcg::kMethodNone, qcg::kMethodZlib, qcg::kMethodSnappy,
                                 qcg::kMethodWebp};

class EngineImageTest : public ImageTest {
 protected:
  // Resets the target to an empty picture in buffer_ and calls the decoder directly, so the caller
  // chooses the workers; nullptr means one thread.
  int DecodeWith(const Bytes& file, present::RenderWorkers* workers) {
    target_ = ImageTarget{0, 0, &buffer_, false};
    return DecodeEngineImage(file, "pic.png", target_, workers);
  }
};

TEST_F(EngineImageTest, EveryMethodDecodesToTheOriginalPixels) {
  struct Size {
    int32_t width, height;
  };
  for (uint32_t method : kMethods) {
    // Sizes include 1 x 1, a zero height and 0 x 0 as well as a picture with odd dimensions.
    for (Size size : {Size{37, 23}, Size{1, 1}, Size{5, 2}, Size{6, 0}, Size{0, 0}}) {
      SCOPED_TRACE(::testing::Message()
                   << "method " << method << " " << size.width << "x" << size.height);
      Picture original = Scene(size.width, size.height, true);
      Bytes file = EngineImageOf(original, method);
      ASSERT_FALSE(file.empty());
      ASSERT_EQ(Decode(resource::kFileEngineImage, file), 0);
      EXPECT_EQ(Decoded(), original);
      EXPECT_TRUE(target_.has_alpha);
      EXPECT_EQ(target_.width, size.width);
      EXPECT_EQ(target_.height, size.height);
      EXPECT_TRUE(Messages().empty());
    }
  }
}

// Damage of each kind, given to the threaded and the one-thread path alike.
std::vector<RefusalCase> DamagedFiles() {
  // Builds a 16 x 9 picture in each method and damages it by header offset. A case with id 0
  // expects its message; a case with id 100091 expects no message.
  Picture picture = Scene(16, 9, true);
  Bytes zlib = EngineImageOf(picture, qcg::kMethodZlib);
  Bytes snappy = EngineImageOf(picture, qcg::kMethodSnappy);
  Bytes webp = EngineImageOf(picture, qcg::kMethodWebp);
  Bytes none = EngineImageOf(picture, qcg::kMethodNone);
  auto edit = [](Bytes file, auto change) {
    change(file);
    return file;
  };
  auto header = [](const Bytes& file) { return qcg::ParseHeader(file.data()); };
  // The stored size of part 1 locates part 2, which starts at 56 plus this size.
  uint32_t zlib_part1 = header(zlib).parts[0].stored_size;
  uint32_t webp_part1 = header(webp).parts[0].stored_size;
  const std::string check = "File Check Error.";
  return {
      {"shorter than the header", Bytes(zlib.begin(), zlib.begin() + 55), 0, check},
      {"parts past the end", Bytes(zlib.begin(), zlib.end() - 1), 0, check},
      {"decoded sizes short of the image",
       edit(zlib, [](Bytes& f) { StoreU32(&f[48], LoadU32(&f[48]) - 4); }), 0, check},
      {"stored size wraps when added", edit(zlib, [](Bytes& f) { StoreU32(&f[52], 0xFFFFFFF0u); }),
       0, check},
      {"method 4", edit(zlib, [](Bytes& f) { StoreU32(&f[16], 4); }), 0, check},
      {"method 0 part stored shorter than it decodes",
       edit(none,
            [](Bytes& f) {
              // Moves 4 bytes from part 1's stored size to part 2's, so the total still matches
              // the file while part 1 is stored shorter than it decodes.
              StoreU32(&f[36], LoadU32(&f[36]) - 4);
              StoreU32(&f[52], LoadU32(&f[52]) + 4);
            }),
       0, check},
      {"width 8193", edit(zlib, [](Bytes& f) { StoreU32(&f[4], 8193); }), 100091, ""},
      {"height 8193", edit(zlib, [](Bytes& f) { StoreU32(&f[8], 8193); }), 100091, ""},
      {"zlib part 1 damaged", edit(zlib, [](Bytes& f) { f[56 + 2] ^= 0xFF; }), 0,
       "Uncompress Status Error 1."},
      {"zlib part 2 damaged", edit(zlib, [&](Bytes& f) { f[f.size() - 1] ^= 0xFF; }), 0,
       "Uncompress Status Error 2."},
      {"zlib part 1 decodes short",
       edit(zlib,
            [&](Bytes& f) {
              // Moves 8 bytes of decoded size from part 2 to part 1, so the total still fits the
              // image but part 1 inflates to less than claimed.
              StoreU32(&f[32], LoadU32(&f[32]) + 8);
              StoreU32(&f[48], LoadU32(&f[48]) - 8);
            }),
       0, "Uncompress Status Error 1."},
      {"snappy part 2 claims another length",
       edit(snappy, [&](Bytes& f) { f[56 + header(snappy).parts[0].stored_size] = 0x01; }), 0,
       "Uncompress Status Error 2."},
      {"snappy part 1 cut", edit(snappy, [](Bytes& f) { f[56] = 0x7F; }), 0,
       "Uncompress Status Error 1."},
      {"webp part 1 not a webp", edit(webp, [&](Bytes& f) { f[56] = 'X'; }), 0,
       "Uncompress Status Error 1."},
      {"webp part 2 of another width",
       [&] {
         // Part 2 of a 10 x 16 picture holds as many pixels as part 2 of 16 x 9: 8 x 10 = 5 x 16.
         Bytes other = EngineImageOf(Scene(10, 16, true), qcg::kMethodWebp);
         Bytes f(webp.begin(), webp.begin() + 56 + webp_part1);
         qcg::Header h = header(other);
         f.insert(f.end(), other.begin() + 56 + h.parts[0].stored_size, other.end());
         // Gives part 2 its real stored size, so only the picture width disagrees with the header.
         StoreU32(&f[52], h.parts[1].stored_size);
         return f;
       }(),
       0, "Uncompress Status Error 2."},
      {"zlib part 1 too long for the first stored size",
       edit(zlib,
            [&](Bytes& f) {
              // Part 1's stored size is one short and part 2's one longer, so the file size still
              // matches but part 1's stream runs past its stored size.
              StoreU32(&f[36], zlib_part1 - 1);
              StoreU32(&f[52], LoadU32(&f[52]) + 1);
            }),
       0, "Uncompress Status Error 1."},
  };
}

TEST_F(EngineImageTest, DamagedFilesAreRefusedWithTheirMessagesOnEitherPathAndLeaveNoPicture) {
  present::RenderWorkers pool;
  // Two workers, the threaded path; nullptr in the loop below is the one-thread path.
  ASSERT_EQ(pool.Start(2), present::RenderWorkers::StartResult::kOk);
  Bytes good = EngineImageOf(Scene(16, 9, true), qcg::kMethodSnappy);
  for (present::RenderWorkers* workers : {static_cast<present::RenderWorkers*>(nullptr), &pool}) {
    SCOPED_TRACE(workers ? "two workers" : "one thread");
    for (const RefusalCase& c : DamagedFiles()) {
      SCOPED_TRACE(c.what);
      Forget();
      ASSERT_EQ(DecodeWith(good, workers), 0);  // a picture the failed load must not leave
      EXPECT_EQ(DecodeWith(c.file, workers), -1);
      EXPECT_EQ(ErrorId(), c.error_id);
      // A file refused after the buffer was sized leaves it cleared; one refused by its size
      // (too short, too large) never touched it.
      if (c.file.size() >= qcg::kHeaderSize && c.error_id == 0) {
        for (uint8_t byte : BgraBytes(Decoded())) ASSERT_EQ(byte, 0);
      }
      std::vector<std::string> expected;
      // Messages must match exactly: one for each message case, none for the size refusals.
      if (!c.message.empty()) expected.push_back(c.message);
      EXPECT_EQ(Messages(), expected);
    }
  }
}

TEST_F(EngineImageTest, TwoWorkersWriteTheSamePixelsAsOneThread) {
  present::RenderWorkers two, one;
  ASSERT_EQ(two.Start(2), present::RenderWorkers::StartResult::kOk);
  ASSERT_EQ(one.Start(1), present::RenderWorkers::StartResult::kOk);
  for (uint32_t method : kMethods) {
    SCOPED_TRACE(method);
    Bytes file = EngineImageOf(Scene(64, 33, true), method);
    ASSERT_EQ(DecodeWith(file, nullptr), 0);
    Picture sequential = Decoded();
    ASSERT_EQ(DecodeWith(file, &one), 0);  // a single worker decodes on the caller
    EXPECT_EQ(Decoded(), sequential);
    // Releasing the buffer means the two-worker decode cannot pass on pixels left by the earlier
    // decodes.
    buffer_.Release();
    ASSERT_EQ(DecodeWith(file, &two), 0);
    EXPECT_EQ(Decoded(), sequential);
  }
}

TEST_F(EngineImageTest, AWrongMagicWarnsAndTheImageStillLoads) {
  Picture picture = Scene(4, 3, false);
  Bytes file = EngineImageOf(picture, qcg::kMethodZlib);
  // Only the magic is damaged. The decode warns once and still returns the pixels.
  file[0] = 'X';
  ASSERT_EQ(Decode(resource::kFileEngineImage, file), 0);
  EXPECT_EQ(Decoded(), picture);
  EXPECT_EQ(Messages(), std::vector<std::string>{"File Check Error."});
}

TEST_F(EngineImageTest, Width8192LoadsAnd8193IsRefused) {
  Bytes file = EngineImageOf(Scene(8192, 2, false), qcg::kMethodSnappy);
  ASSERT_EQ(Decode(resource::kFileEngineImage, file), 0);
  EXPECT_EQ(target_.width, 8192);
  EXPECT_EQ(Decoded(), Scene(8192, 2, false));

  // The same bytes with only the width field raised to 8193 are refused with 100091.
  StoreU32(&file[4], 8193);
  EXPECT_EQ(Decode(resource::kFileEngineImage, file), -1);
  EXPECT_EQ(ErrorId(), 100091);
}

TEST(EngineImageFormatTest, TheWriterCutsBetweenRowsAndRefusesWhatTheFormatCannotHold) {
  Picture picture = Scene(3, 5, false);
  Bytes bgra = BgraBytes(picture);
  Bytes out;
  std::string error;
  ASSERT_TRUE(qcg::WriteEngineImage(bgra.data(), 3, 5, qcg::kMethodNone, &out, &error));
  qcg::Header h = qcg::ParseHeader(out.data());
  EXPECT_TRUE(h.magic_ok);
  // A 3 x 5 picture at 4 bytes a pixel: part 1 holds 2 x 3 x 4 = 24 bytes and part 2 holds 3 x 3 x
  // 4 = 36.
  EXPECT_EQ(h.parts[0].decoded_size, 2u * 3 * 4);  // rows 0..1, then rows 2..4
  EXPECT_EQ(h.parts[1].decoded_size, 3u * 3 * 4);
  // With no compression, the bytes after the 56-byte header are the input pixels in order.
  EXPECT_EQ(Bytes(out.begin() + 56, out.end()), bgra);

  // Method 4 and a width of 8193 are both refused by the writer.
  EXPECT_FALSE(qcg::WriteEngineImage(bgra.data(), 3, 5, 4, &out, &error));
  EXPECT_FALSE(qcg::WriteEngineImage(bgra.data(), 8193, 1, qcg::kMethodNone, &out, &error));
}

}  // namespace
}  // namespace corvane::image::testing
