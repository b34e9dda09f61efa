# Libraries the engine links. All come from Debian packages installed by scripts/install-deps.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SNAPPY REQUIRED IMPORTED_TARGET snappy)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

add_library(corvane_deps INTERFACE)
target_link_libraries(corvane_deps INTERFACE
  ZLIB::ZLIB Threads::Threads nlohmann_json::nlohmann_json PkgConfig::SDL2 PkgConfig::SNAPPY
  PkgConfig::PNG PkgConfig::JPEG PkgConfig::WEBP PkgConfig::VORBISFILE
  PkgConfig::FREETYPE PkgConfig::FONTCONFIG
  ${CMAKE_DL_LIBS})
