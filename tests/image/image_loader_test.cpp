// The front end: finding the file, choosing the decoder by type, the blank image, the errors of
// the type table and the transparent-pixel rewrite that ends every load.
#include "image/image_loader.h"

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "resource/file_lookup.h"
#include "resource/game_files.h"
#include "resource/memory_cache.h"
#include "support/loose_game_files.h"

namespace corvane::image::testing {
namespace {

// Every pixel whose alpha byte is 0 becomes this after a load, whatever its colour, and the blank
// image is one such pixel; its own alpha stays 0.
constexpr uint32_t kTransparentGrey = 0x00808080;

// Counts calls of the image-loaded hook; SetUp zeroes it and installs CountLoad, and the looping
// tests zero it again per case, so each check sees only its own load.
int g_hook_calls = 0;
void CountLoad() {
  ++g_hook_calls;
}

class ImageLoaderTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // Clears what earlier tests left in every place the finder looks before the hook is installed.
    Reset();
    g_hook_calls = 0;
    SetImageLoadedHook(CountLoad);
  }
  void TearDown() override {
    // The hook is removed first, so no later test can call CountLoad.
    SetImageLoadedHook(nullptr);
    Reset();
    ImageTest::TearDown();
  }
  // Empties the loose files and the memory cache that AddTyped fills, and puts the lookup settings
  // back to their value-initialised state, so a probing order set by one test never reaches
  // another.
  void Reset() {
    files_.Clear();
    resource::ClearMemoryCache();
    resource::SetLookupSettings({});
  }

  // Each load starts from a 0 by 0 target over buffer_; the result is 0 on success and -1 on
  // failure, as the tests below expect.
  int Load(std::string_view name) {
    target_ = ImageTarget{0, 0, &buffer_, true};
    return LoadImageInto(target_, name);
  }

  // A file the finder reports with a FileType of our choosing, as a pack entry would.
  static void AddTyped(const std::string& name, Bytes data, uint8_t type) {
    // The entry carries its own type byte, so the decoder is chosen by that type and not by the
    // name's extension: a ".png" name can hold a sound.
    resource::AddToMemoryCache(0, resource::CacheEntry{name, std::move(data), type});
  }
  corvane::testing::LooseGameFiles files_;
};

TEST_F(ImageLoaderTest, AnEmptyOrMissingNameGivesTheBlankImageQuietly) {
  // A name that is empty, one naming no file, and one without an extension while no probing order
  // is set all take the same path.
  for (std::string_view name : {"", "cg\\nothing.png", "cg\\no_extension"}) {
    SCOPED_TRACE(name);
    Forget();
    g_hook_calls = 0;
    // A missing image is not an error: the load returns 0, the hook still runs once, and no dialog
    // appears.
    ASSERT_EQ(Load(name), 0);
    EXPECT_EQ(Decoded().pixels, std::vector<uint32_t>{kTransparentGrey});
    EXPECT_FALSE(target_.has_alpha);
    EXPECT_EQ(g_hook_calls, 1);
    EXPECT_TRUE(platform_.dialogs().empty());
  }
}

TEST_F(ImageLoaderTest, TransparentPixelsBecomeGreyWhateverTheirColour) {
  // Alpha 0 and alpha 1 with the same red, plus alpha 0 with another colour: only alpha 0 is
  // rewritten, so the middle pixel survives unchanged.
  files_.Add("cg\\alpha.bmp", BmpFile(3, 1, 32, {0x00FF0000, 0x01FF0000, 0x0012ABCD}));
  // The stored name is lower case, so this succeeds only because lookup ignores case.
  ASSERT_EQ(Load("CG\\Alpha.bmp"), 0);
  EXPECT_EQ(Decoded().pixels,
            (std::vector<uint32_t>{kTransparentGrey, 0x01FF0000, kTransparentGrey}));
  EXPECT_TRUE(target_.has_alpha);
  EXPECT_EQ(g_hook_calls, 1);
}

TEST_F(ImageLoaderTest, AnEngineImageIsFoundUnderItsSourceImagesName) {
  Picture picture = Scene(9, 7, true);
  AddTyped("cg\\bg.png", EngineImageOf(picture, qcg::kMethodZlib), resource::kFileEngineImage);
  ASSERT_EQ(Load("cg\\bg.png"), 0);
  Picture expected = picture;
  // Builds the expected picture by applying the same alpha-0 rewrite to the source.
  for (uint32_t& p : expected.pixels) {
    if ((p >> 24) == 0) p = kTransparentGrey;
  }
  EXPECT_EQ(Decoded(), expected);
}

TEST_F(ImageLoaderTest, ExtensionProbingFindsTheImage) {
  resource::LookupSettings settings;
  settings.image_extension_order[0] = 2;  // ".bmp"
  resource::SetLookupSettings(settings);
  files_.Add("cg\\probe.bmp", BmpFile(1, 1, 24, {0x123456}));
  // With no extension in the name, the first entry of the probing order supplies ".bmp".
  ASSERT_EQ(Load("cg\\probe"), 0);
  EXPECT_EQ(Decoded().pixels, std::vector<uint32_t>{0xFF123456});
}

TEST_F(ImageLoaderTest, TheTypeTableDecidesDecoderAndError) {
  struct Case {
    const char* what;
    uint8_t type;
    Bytes data;
    int error_id;
  };
  // Sound, unknown and type 6 share the unsupported-type id 100030; image types whose data is
  // damaged give their own decoder's id.
  const Case cases[] = {
      {"a sound", resource::kFileWav, Bytes{'R', 'I', 'F', 'F'}, 100030},
      {"an unknown type", resource::kFileUnknown, Bytes{1}, 100030},
      {"type 6", resource::kFileOgg, Bytes{1}, 100030},
      {"a PSD file", resource::kFilePsd, Bytes{'8', 'B', 'P', 'S'}, 100220},
      {"a damaged JPEG", resource::kFileJpeg, Bytes{0xFF, 0xD8, 0}, 100210},
      {"a damaged GIF", resource::kFileGif, Bytes{'G', 'I', 'F'}, 100215},
      {"a damaged BMP", resource::kFileBmp, Bytes{'B'}, 100070},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Forget();
    // The same name is reused in every case, so the cache must be emptied or the previous case's
    // entry would be found.
    Reset();
    g_hook_calls = 0;
    AddTyped("cg\\file.png", c.data, c.type);
    EXPECT_EQ(Load("cg\\file.png"), -1);
    EXPECT_EQ(ErrorId(), c.error_id);
    // A failed load never reaches the loaded hook.
    EXPECT_EQ(g_hook_calls, 0);
  }
}

TEST_F(ImageLoaderTest, AnUnsupportedTypeNamesTheCommandAndTheFile) {
  // The first %s takes the command, shown as "CG", and the second takes the requested name; the
  // texts are cleared again afterwards so that no other test sees them.
  runtime::SetErrorTexts({{100030, "%s: [%s] is not a supported file type."}});
  AddTyped("se\\voice.png", Bytes{1, 2}, resource::kFileWav);
  EXPECT_EQ(Load("se\\voice.png"), -1);
  EXPECT_EQ(runtime::FirstError().text, "CG: [se\\voice.png] is not a supported file type.");
  runtime::SetErrorTexts({});
}

TEST_F(ImageLoaderTest, APsbFileGivesATransparentTwoByTwoPlaceholder) {
  files_.Add("chara\\a.psb", Bytes{'P', 'S', 'B', 0});
  // The PSB bytes are not decoded: the load succeeds with a 2 by 2 image, every pixel transparent
  // grey, alpha set and no dialog.
  ASSERT_EQ(Load("chara\\a.psb"), 0);
  EXPECT_EQ(Decoded().pixels, std::vector<uint32_t>(4, kTransparentGrey));
  EXPECT_TRUE(target_.has_alpha);
  EXPECT_TRUE(platform_.dialogs().empty());
}

TEST_F(ImageLoaderTest, EveryImageTypeHasADecoderAndNoOtherTypeHasOne) {
  // Checks all 256 type byte values: exactly these eight have decoders.
  for (int type = 0; type < 256; ++type) {
    bool image = type == resource::kFileBmp || type == resource::kFilePng ||
                 type == resource::kFileJpeg || type == resource::kFileGif ||
                 type == resource::kFilePsd || type == resource::kFileEngineImage ||
                 type == resource::kFilePsb || type == resource::kFileWebp;
    EXPECT_EQ(HasDecoderFor(uint8_t(type)), image) << type;
  }
}

}  // namespace
}  // namespace corvane::image::testing
