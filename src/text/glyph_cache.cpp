#include "text/glyph_cache.h"

#include <algorithm>
#include <new>

#include "platform/encoding.h"
#include "runtime/error_report.h"
#include "text/font_slots.h"

namespace corvane::text {
namespace {

constexpr runtime::ErrorId kErrorNoMemory = 100010;
constexpr runtime::ErrorId kErrorFontNotCreated = 102040;

// Styles kept at once, and the coverage bytes kept across all of them; past either limit the
// least recently used style's glyphs go (text windows use two or three styles at a time).
constexpr size_t kMaxSets = 16;
constexpr size_t kMaxBytes = size_t{48} << 20;

const platform::GlyphRasterizer* g_rasterizer = nullptr;
std::vector<std::unique_ptr<GlyphSet>> g_sets;
uint64_t g_use_clock = 0;
uint64_t g_rasterised = 0;

const platform::GlyphRasterizer& Rasterizer() {
  return g_rasterizer ? *g_rasterizer : platform::FreeTypeRasterizer();
}

// The character as a cache key: one byte, or lead byte x 256 + trail byte.
uint32_t KeyOf(std::string_view character) {
  uint32_t key = 0;
  for (char c : character) key = key * 256 + static_cast<uint8_t>(c);
  return key;
}

// The Unicode code point of one code page 932 character; false when it has none (a lead byte
// without its trail byte, an unassigned code).
bool CodePointOf(std::string_view character, char32_t* out) {
  std::string utf8;
  if (!platform::Cp932ToUtf8(character, &utf8) || utf8.empty()) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  const size_t n = utf8.size();
  if (s[0] < 0x80) {
    *out = s[0];
  } else if ((s[0] & 0xE0) == 0xC0 && n >= 2) {
    *out = char32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
  } else if ((s[0] & 0xF0) == 0xE0 && n >= 3) {
    *out = char32_t(s[0] & 0x0F) << 12 | char32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
  } else if (n >= 4) {
    *out = char32_t(s[0] & 0x07) << 18 | char32_t(s[1] & 0x3F) << 12 | char32_t(s[2] & 0x3F) << 6 |
           (s[3] & 0x3F);
  } else {
    return false;
  }
  return true;
}

const platform::FontFamily* FamilyOf(int32_t face) {
  const auto& list = FontList();
  if (face < 0 || static_cast<size_t>(face) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(face)];
}

// The rightmost column and the topmost row holding ink; (0, side) for an empty bitmap.
void InkExtent(const uint8_t* ink, int32_t side, int32_t* rightmost, int32_t* topmost) {
  *rightmost = 0;
  *topmost = side;
  for (int32_t y = 0; y < side; ++y) {
    const uint8_t* row = ink + static_cast<size_t>(y) * static_cast<size_t>(side);
    for (int32_t x = side - 1; x >= 0; --x) {
      if (!row[x]) continue;
      if (*topmost == side) *topmost = y;
      *rightmost = std::max(*rightmost, x);
      break;
    }
  }
}

// Each cell pixel from the bitmap: rows are mapped onto the cell by size / cellHeight; with
// antialiasing a pixel counts the ink of a 4 x 4 block, else it takes one bit.
void FillCoverage(const uint8_t* ink, int32_t side, const GlyphStyle& style, Glyph* glyph) {
  const int32_t w = style.size;
  const int32_t h = style.cellHeight;
  glyph->coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int32_t cy = 0; cy < h; ++cy) {
    const int32_t source_row = cy * style.size / h;
    uint8_t* out = glyph->coverage.data() + static_cast<size_t>(cy) * static_cast<size_t>(w);
    if (!style.antialias) {
      const uint8_t* row = ink + static_cast<size_t>(source_row) * static_cast<size_t>(side);
      for (int32_t cx = 0; cx < w; ++cx) out[cx] = row[cx] ? 255 : 0;
      continue;
    }
    const uint8_t* block = ink + static_cast<size_t>(4 * source_row) * static_cast<size_t>(side);
    for (int32_t cx = 0; cx < w; ++cx) {
      int k = 0;
      for (int r = 0; r < 4; ++r) {
        const uint8_t* p = block + static_cast<size_t>(r) * static_cast<size_t>(side) + 4 * cx;
        k += p[0] + p[1] + p[2] + p[3];
      }
      out[cx] = CoverageAlpha(k);
    }
  }
}

}  // namespace

GlyphSet::~GlyphSet() {
  if (face_ && face_owner_) face_owner_->close_face(face_);
}

void GlyphSet::DropGlyphs() {
  glyphs_.clear();
  bytes_ = 0;
}

bool GlyphSet::OpenFace() {
  if (face_) return true;
  const platform::FontFamily* family = FamilyOf(style_.face);
  const int32_t height = style_.antialias ? 4 * style_.size : style_.size;
  if (family) face_ = Rasterizer().open_face(*family, height, style_.bold);
  if (!face_) {
    runtime::ReportScriptError(kErrorFontNotCreated);
    return false;
  }
  face_owner_ = &Rasterizer();
  return true;
}

bool GlyphSet::Rasterise(std::string_view character, Glyph* out) {
  const int32_t side = BitmapSide(style_.size);
  std::unique_ptr<uint8_t[]> ink(
      new (std::nothrow) uint8_t[static_cast<size_t>(side) * static_cast<size_t>(side)]());
  if (!ink) {
    runtime::ReportScriptError(kErrorNoMemory);
    return false;
  }
  // A size of 0 has no cell: nothing to rasterise, and the rules below give 0 advances.
  if (style_.size > 0) {
    if (!OpenFace()) return false;
    char32_t code_point = 0;
    if (CodePointOf(character, &code_point)) {
      face_owner_->draw_glyph(face_, code_point, ink.get(), side);
    }
    ++g_rasterised;
  }
  const platform::FontFamily* family = FamilyOf(style_.face);
  const uint8_t pitch = family ? family->pitch_class : platform::kPitchOther;
  if (pitch == platform::kPitchVariable) {
    int32_t rightmost = 0;
    int32_t topmost = 0;
    InkExtent(ink.get(), side, &rightmost, &topmost);
    out->advance = std::min(style_.size, rightmost / 4 + 4);
    out->height = std::min(style_.cellHeight, (side - topmost) / 4 + 4);
  } else if (pitch == platform::kPitchFixed) {
    out->advance = character.size() == 1 ? style_.size / 2 : style_.size;
    out->height = style_.cellHeight;
  } else {
    out->advance = std::min(style_.size, 4);
    out->height = style_.cellHeight;
  }
  FillCoverage(ink.get(), side, style_, out);
  return true;
}

const Glyph* GlyphSet::Get(std::string_view character) {
  const uint32_t key = KeyOf(character);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return &it->second;
  Glyph glyph;
  if (!Rasterise(character, &glyph)) return nullptr;
  bytes_ += glyph.coverage.size() + sizeof(Glyph);
  return &glyphs_.emplace(key, std::move(glyph)).first->second;
}

GlyphSet& GlyphSetFor(const GlyphStyle& style) {
  ++g_use_clock;
  size_t total = 0;
  GlyphSet* found = nullptr;
  for (auto& set : g_sets) {
    total += set->bytes();
    if (set->style() == style) found = set.get();
  }
  auto least_recent = [] {
    return std::min_element(g_sets.begin(), g_sets.end(),
                            [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
  };
  if (!found) {
    if (g_sets.size() >= kMaxSets) g_sets.erase(least_recent());
    g_sets.push_back(std::make_unique<GlyphSet>(style));
    found = g_sets.back().get();
  }
  found->last_use = g_use_clock;
  // Over the byte budget: the glyphs of every other style go first, then this one's.
  if (total > kMaxBytes) {
    for (auto& set : g_sets) {
      if (set.get() != found) set->DropGlyphs();
    }
    if (found->bytes() > kMaxBytes) found->DropGlyphs();
  }
  return *found;
}

void ClearGlyphCache() {
  g_sets.clear();
}

void SetGlyphRasterizer(const platform::GlyphRasterizer* rasterizer) {
  ClearGlyphCache();
  g_rasterizer = rasterizer;
}

uint64_t RasterisedCount() {
  return g_rasterised;
}

}  // namespace corvane::text
