// The two layered document formats: PSD files are recognised only to be refused, and PSB files
// carry animated-character data for a character player.
#include "image/decoders.h"
#include "image/image_errors.h"

namespace corvane::image {

int DecodePsd(FileBytes, std::string_view name, ImageTarget&) {
  ReportFileError(kErrorPsd, name);
  return -1;
}

// Without a character player (none exists in this engine yet) the load ends with the 2 x 2
// placeholder, successfully. Its pixels are all transparent, and it is marked as having alpha so
// that it is drawn that way. A player, when one exists, takes the file's bytes from here.
int DecodePsb(FileBytes, std::string_view name, ImageTarget& target) {
  if (!AllocatePixels(target, 2, 2, name)) return -1;
  target.has_alpha = true;
  return 0;
}

}  // namespace corvane::image
