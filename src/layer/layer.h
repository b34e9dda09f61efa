// The layer record: everything the engine knows about one rectangle of pixels in the layer tree.
// A `Layer` hangs off a node of the layer tree (ObjectNode::record). A layer is a leaf node; a
// `LayerSet` is a group node (its name ends in "/") that groups child layers and may own pixels
// of its own. Several nodes may point at one record (sharing): `shareCount` says how many, and
// the record goes when the last of them is deleted.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "image/frame_set.h"
#include "image/pixel_buffer.h"
#include "layer/cover_map.h"

namespace corvane::layer {

// No pixel buffer may be wider than this; heights are limited by memory only.
constexpr int32_t kMaxLayerWidth = image::kMaxImageSide;
// Layer names (after normalisation), rule-layer names and cross-fade names hold at most this
// many bytes.
constexpr size_t kMaxLayerNameBytes = 260;

// The coordinate an empty rectangle carries on every side.
constexpr int64_t kEmptyMin = 999999999;
constexpr int64_t kEmptyMax = -999999999;

// An inclusive rectangle: min x, min y, max x, max y. Empty when min > max.
struct LayerRect {
  int64_t minX = kEmptyMin;
  int64_t minY = kEmptyMin;
  int64_t maxX = kEmptyMax;
  int64_t maxY = kEmptyMax;

  bool empty() const { return minX > maxX || minY > maxY; }
};

// The whole area of a w x h layer.
inline LayerRect WholeArea(int64_t width, int64_t height) {
  return {0, 0, width - 1, height - 1};
}

// A number no pixel contents had before: every record starts with one and takes a new one
// whenever its pixels are written, so that two equal numbers mean equal pixels.
uint64_t NewPixelGeneration();

// What the compositor derives from a layer's pixels and keeps between frames: the copy with tone
// and saturation applied, and the coverage map (cover_map.h). Whoever writes basePixels calls
// reset(), which drops both and gives the pixels a new generation; the compositor rebuilds them
// when it next needs them, and a kept composition (compose_cache.h) that drew the old pixels no
// longer matches. Used like the pointer to the adjusted copy it holds.
class DerivedPixels {
 public:
  // Drops everything derived; with a buffer, that buffer becomes the adjusted copy.
  void reset(image::PixelBuffer* adjusted = nullptr) {
    adjusted_.reset(adjusted);
    cover_.Drop();
    generation_ = NewPixelGeneration();
  }
  // The pixels were written where nothing is derived from them (a display target composed).
  void Touch() { generation_ = NewPixelGeneration(); }
  // The generation of basePixels' contents.
  uint64_t generation() const { return generation_; }
  // Drops the adjusted copy only (the colours are neutral again; the pixels did not change).
  void DropAdjusted() { adjusted_.reset(); }

  image::PixelBuffer* get() const { return adjusted_.get(); }
  image::PixelBuffer* operator->() const { return adjusted_.get(); }
  image::PixelBuffer& operator*() const { return *adjusted_; }
  // Whether anything derived is held (callers drop it after writing pixels).
  explicit operator bool() const { return adjusted_ || cover_.state != CoverMap::State::kNone; }

  CoverMap& cover() { return cover_; }
  const CoverMap& cover() const { return cover_; }

 private:
  std::unique_ptr<image::PixelBuffer> adjusted_;
  CoverMap cover_;
  uint64_t generation_ = NewPixelGeneration();
};

struct ComposeCache;

struct Layer {
  Layer();
  ~Layer();
  Layer(const Layer&) = delete;  // `pixels` points into the record itself
  Layer& operator=(const Layer&) = delete;

  uint8_t isDisplayTarget = 0;  // set while some window shows this layer set
  LayerRect drawRect;           // area of a layer set to recompose; 0, 0, w-1, h-1 at creation
  uint8_t hasUpdate = 0;        // 1 while drawRect holds an area marked since the last frame
  LayerRect dirtyRect;          // union of the areas recomposed this frame
  std::string ruleLayerName;    // the layer whose pixels are this layer's rule image
  int64_t shareCount = 1;       // nodes that point at this record
  int64_t tagA = 0;             // script-defined values children are searched by
  int64_t tagB = 0;
  int64_t x = 0;  // top-left corner inside the parent, pixels
  int64_t y = 0;
  int32_t saturation = 128;  // 0..256; 128 leaves colours unchanged
  int32_t tone = 0x808080;   // 0xRRGGBB; 0x80 per channel leaves colours unchanged
  int32_t width = 1;
  int32_t height = 1;
  int16_t opacity = 256;       // 0..256; 256 fully opaque
  int16_t ruleProgress = 256;  // 0..256; 256 = the rule transition is finished
  int16_t ruleSharpness = 0;   // 0 a uniform fade .. 256 a hard edge
  uint8_t hasAlpha = 0;        // 1 when the alpha channel carries information
  uint8_t blendMode = 0;       // 0..18
  uint8_t visible = 1;
  // The pixels drawn. Always basePixels here; the compositor draws adjustedPixels instead when
  // tone or saturation change the colours.
  image::PixelBuffer* pixels = nullptr;
  image::PixelBuffer basePixels;  // the loaded or drawn image
  DerivedPixels adjustedPixels;   // the image after tone and saturation, and the coverage map
  int64_t adjustedFrame = 0;      // the frame adjustedPixels was built for
  int32_t loadedWidth = 1;        // size of the image as last loaded or allocated
  int32_t loadedHeight = 1;
  uint8_t filterOption = 0;  // 0/1 switch of the blur filters
  uint8_t textureState = 0;  // 0 none; 1 held as textures; 2 held for the renderer's own use
  int64_t xFine = 0;         // position in 1/100 pixel: always 100 x x, 100 x y
  int64_t yFine = 0;
  int64_t scaleX = 10000;  // 1/100 percent
  int64_t scaleY = 10000;
  int64_t pivotX = 0;  // centre of scaling and rotation, 1/100 pixel from the top-left
  int64_t pivotY = 0;
  int64_t emoteOffsetX = 0;  // drawing offset of an animated character, 1/100 pixel
  int64_t emoteOffsetY = 0;
  int64_t spareValue = 0;  // stored for scripts, not drawn
  float rotationX = 0;     // 1/100 degree
  float rotationY = 0;
  float rotationZ = 0;
  int32_t auxSaturation = 128;  // stored for scripts, not drawn
  int32_t auxTone = 0x808080;   // stored for scripts, not drawn
  uint8_t auxByte = 0;          // stored for scripts, not drawn
  std::string crossFadeLayerName;
  int16_t crossFadeProgress = 0;  // 0..256

  // What the renderer is asked to do with this layer's textures; kept until a renderer that
  // uploads textures exists.
  int64_t textureSlot = 0;  // upload option number (the script's value minus 1)
  uint8_t textureUploadRequested = 0;

  // The frame set attached by CGFRAMESET, whose frames the layer shows one at a time.
  std::unique_ptr<image::FrameSet> frameSet;

  // For a display target: the composed bottom of its last frames, kept for the next one.
  std::unique_ptr<ComposeCache> composeCache;
};

// Whether a layer set is of size 0 x 0 and so only groups its children: it clips nothing and has
// no area of its own.
inline bool IsPureGroup(const Layer& set) {
  return set.width <= 0 || set.height <= 0;
}

// A fresh record with every default; nullptr when memory ran out.
Layer* NewLayer();

// A name cut to kMaxLayerNameBytes without splitting a double-byte character.
std::string LimitLayerName(std::string_view name);

}  // namespace corvane::layer
