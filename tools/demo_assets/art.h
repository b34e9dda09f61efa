// The demo's pictures: backgrounds, two characters with their expressions, the interface parts
// and the wipe rule, all drawn from shapes and gradients in one palette.
#pragma once
#include <string>
#include <vector>

#include "demo_assets/canvas.h"

namespace corvane::demo_assets {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct Picture {
  std::string path;  // relative to the output folder, '/' separators
  Canvas canvas;
  bool alpha;
};

Canvas TitleBackground();
Canvas RiversideBackground();
Canvas RooftopBackground();

enum class Expression { kNormal, kSmile, kSurprised, kWorried };
enum class Figure { kMio, kRen };
Canvas CharacterPicture(Figure figure, Expression expression);

// A rule picture for wipes: the blue channel orders the pixels (lighter pixels come first).
Canvas WipeRule();

// Every picture the demo loads, with its path.
std::vector<Picture> AllPictures();

}  // namespace corvane::demo_assets
