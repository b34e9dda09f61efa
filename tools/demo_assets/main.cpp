// corvane-demo-assets OUT_DIR: draws every picture and synthesises every sound of the bundled
// demo into OUT_DIR (bg/, ch/, sys/ as PNG; sound/ as Ogg Vorbis and WAV). The output is the same
// on every run, so the build can regenerate it at will.
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo_assets/art.h"
#include "demo_assets/sound.h"

namespace da = corvane::demo_assets;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane-demo-assets OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  for (const char* dir : {"bg", "ch", "sys", "sound"}) {
    std::filesystem::create_directories(out / dir, ec);
    if (ec) {
      std::fprintf(stderr, "corvane-demo-assets: cannot create %s\n", (out / dir).c_str());
      return 1;
    }
  }
  for (const da::Picture& p : da::AllPictures()) {
    const std::string path = (out / p.path).string();
    if (!p.canvas.WritePng(path, p.alpha)) {
      std::fprintf(stderr, "corvane-demo-assets: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  if (!da::WriteOgg((out / "sound/bgm.ogg").string(), da::MusicLoop(), 0.1f) ||
      !da::WriteWav((out / "sound/click.wav").string(), da::Click())) {
    std::fprintf(stderr, "corvane-demo-assets: cannot write the sounds\n");
    return 1;
  }
  return 0;
}
