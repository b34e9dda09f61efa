// Default texts of every error id the engine reports. Games ship their own wording in the
// error-text file; the assembler writes these when a project gives none. Each text carries
// exactly the printf conversions for the arguments the reporting code passes, in that order
// (the comment names them where there are any). Texts the engine also builds in are given
// word for word.
#include "runtime/error_catalog.h"

namespace corvane::runtime {

const std::vector<ErrorTextEntry>& ErrorTextCatalog() {
  static const std::vector<ErrorTextEntry> texts = {
      // General.
      {100000,
       "This program uses the following open-source libraries:\n\n"
       "Ogg Vorbis: Copyright (c) 2002-2020 Xiph.org Foundation (BSD licence)\n"
       "libpng: Copyright (c) 1995-2023 The PNG Reference Library Authors (libpng licence)\n"
       "zlib: Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler (zlib licence)\n"
       "SDL2: Copyright (C) 1997-2023 Sam Lantinga (zlib licence)\n"
       "snappy: Copyright 2011 Google Inc. (BSD licence)\n"
       "libjpeg-turbo: Copyright (C) 2009-2023 D. R. Commander and others (IJG and BSD "
       "licences)\n"
       "libwebp: Copyright (c) 2010 Google Inc. (BSD licence)\n"
       "libtheora: Copyright (C) 2002-2009 Xiph.org Foundation (BSD licence)\n"
       "FreeType: Copyright (C) 1996-2023 David Turner, Robert Wilhelm, Werner Lemberg (FTL)"},
      {100010, "メモリ不足です。"},
      {900090, "[%s] is not available yet in this version of Corvane."},  // command
      {900050, "[内部エラー]\n\nThe script uses a command number that has no command."},

      // Object names (layers, tasks, sounds, menus).
      {100230, "The group [%s] in the name does not exist."},  // missing path component
      {100242, "[%s]\n\nA name may not contain a space."},     // working text of the name
      {900020, "[内部エラー]\n\nAn object cannot be created without a name."},

      // Image files: the file name.
      {100030, "%s: [%s] is not a supported file type."},  // command, file
      {100070, "[%s] is not a BMP file."},
      {100080, "[%s]: the BMP pixel data offset is invalid."},
      {100090, "[%s]: this BMP format is not supported."},
      {100091, "[%s]: the image is larger than 8192 pixels."},
      {100092, "[%s]: top-down BMP files are not supported."},
      {100200, "[%s]: the PNG file could not be decoded."},
      {100210, "The JPEG file could not be decoded."},
      {100215, "The GIF file could not be decoded."},
      {100220, "[%s]: PSD files cannot be loaded."},

      // Layers and layer commands: command, layer name unless noted.
      {100240, "%s: [%s] does not exist yet; creating it needs an order."},
      {100243, "%s: [%s]: resizing a loaded image needs both the width and the height."},
      {100244, "%s: the name [%s] is longer than 260 bytes."},
      {100260, "%s: the new menu item [%s] needs a caption."},
      // layer, its width and height, rule layer, its width and height
      {100310, "The layer [%s] (%d x %d) and its rule layer [%s] (%d x %d) differ in size."},
      {101230, "%s: the layer [%s] does not exist."},
      {101250, "%s: [%s] does not exist."},
      {101280, "%s: [%s] is a layer set; it cannot load an image or share a layer."},
      // command, selector argument
      {101281, "%s: %s works on the whole layer; give no rectangle."},
      {101282, "%s: %s transforms the whole layer; give no rectangle."},
      {101283, "%s: %s (mosaic) works on the whole layer; give no rectangle."},
      {101284, "%s: %s (scatter) works on the whole layer; give no rectangle."},
      {101291, "%s: [%s] is a layer set; a layer is needed here."},
      {101295, "%s: %s needs both point coordinates."},  // command, selector argument
      {101296, "%s: %s needs a destination layer."},     // command, selector argument
      {101297, "%s: %s exchanges whole layers; give two layers and no rectangle."},
      {101298, "%s: %s cannot be carried out on this layer."},  // command, argument

      // Argument checks: command, argument, value, then the bounds.
      {101000, "%s: %s = %I64d is out of range (%I64d to %I64d)."},
      {101010, "%s: %s = %I64d is too small (at least %I64d)."},
      {101020, "%s: %s = %I64d is not a colour (0x000000 to 0xFFFFFF) or -1."},
      {101030, "%s: %s = %I64d is not a colour (0x000000 to 0xFFFFFF)."},
      {101210, "%s: %s = %I64d is too large (at most %d)."},
      {101220, "%s: %s = %I64d may not be negative."},

      // Variables and expressions.
      {101100, "An array may have at most %d elements."},  // the limit
      {101110, "An array needs at least one element."},
      {101140, "The value does not fit the type of the variable."},
      {101150, "This system variable cannot be assigned."},
      {107010, "An array index is out of range."},
      {107020, "The number of indices does not match the referenced array."},
      {108010, "The variable is not declared."},
      {108200, "These two variable types cannot be converted into each other."},
      {108210, "The text is not a number."},
      {108220, "This text operation needs string variables."},
      {108230, "The referenced variable has another type."},
      {160010, "A text was used where a number is needed."},
      {900030, "[内部エラー]\n\nThe expression contains an unknown operation."},
      // The evaluator's own limits.
      {900031, "[内部エラー]\n\n式の計算スタックがあふれました。\n(1024 要素まで)"},
      {900032, "[内部エラー]\n\n一つの式で扱える文字列は 1023 個までです。"},
      {900033, "文字列が長すぎます。\n(4095 バイトまで)"},
      {900034, "配列の添字の入れ子が深すぎます。\n(128 段まで)"},
      {900035, "配列の添字が多すぎます。\n(8 個まで)"},
      {900036, "[内部エラー]\n\n式のバイトコードが壊れています。"},
      {101450, "%s: %s needs a text that is not empty."},  // command, argument
      {120010, "The substring starts beyond the end of the text."},
      {120020, "The text is too short for the substring length."},
      {120110, "The part to delete starts beyond the end of the text."},
      {120120, "The text is too short for the length to delete."},

      // Control flow, tasks and messages.
      {101300, "%s: %s without a matching %s."},              // command, command, opener
      {101600, "%s: %s is nested too deeply (at most %d)."},  // command, command, limit
      {108120, "LOOPEND without an open loop."},
      {108180, "The label [%s] does not exist."},
      {101293, "%s: [%s] names a task group, not a task."},  // command, path
      {101400, "%s: the task [%s] does not exist."},         // command, path
      {101420, "%s: the task SYSTEM cannot be ended."},      // command
      {102000, "The message text is too long."},
      {102030, "One message text may not be longer than 1024 bytes."},
      {102130, "%s: the script [%s] does not exist."},  // command, script name
      {900000, "The saved state is damaged."},

      // Text.
      {101240, "The font number %d is above the number of fonts (%d)."},  // number, limit
      {102040, "The font could not be created."},

      // Windows, sound and movies.
      {101292, "%s: a file cannot be loaded into a sound group that does not exist."},
      {101310, "This window setting is not allowed for the main window."},
      {101320, "A new window needs a title."},
      {101330, "The main window cannot be hidden."},
      {101510, "The movie cannot be played."},
      {105210, "The display mode could not be changed."},
      {110010, "The sound device could not be set up."},
      {110200, "Too many sound requests are waiting."},

      // Save data.
      {102100, "%s: %s [%s] could not be opened."},      // command, argument, file
      {102110, "%s: the save data holds no block %s."},  // command, argument
      {102120, "The saved value has another type than the variable."},
      // command, file, C runtime error number, its text
      {102140, "%s: the save file [%s] could not be written.\n(%d: %s)"},
      {102150, "%s: the save file name [%s] may not contain a back-slash."},
      {102160, "%s: the save file name [%s] is longer than 32 characters."},
      {102170, "%s: %s %d already holds save data that is not written yet."},  // + DNO
      {108030, "This is not a save file."},
      {108040, "The save file version is not supported."},
      {108050, "The save data holds a layer; it cannot be loaded into a variable."},
      {108070, "The saved variable data is too large."},
      {108080, "The saved variable has another number of dimensions."},
      {108090, "The saved variable has another size."},
      {108100, "The save data holds no layer."},
      {108110, "The saved layer record is damaged."},

      // Script files, packs and start-up.
      {104010, "[%s]ファイルを\n読み込めませんでした。"},
      {104030, "メモリ不足のため[%s]ファイルを\n読み込めませんでした。"},
      {104060, "[%s]ファイルが\n存在しません。"},
      {104100, "パックファイル中に破損ファイルが見つかりました。\n\nPacFile = %s\nFile = %s"},
      {104110, "フォルダの数が多すぎます。"},
      {104111, "フォルダの階層が深すぎます。"},
      {104120, "パックファイル仕様が現在の仕様と一致しません。\n\n[%s]"},
      {104130, "パックファイルを同時に扱えるのは %d 個までです。"},
      {104140, "パックファイル内に含まれるファイルが、合計 %d 個を超えました。"},
      {104150, "パックファイル内のファイル\n[%s]が\n重複しています。"},
      {106010, "メモリ不足により\n[%s]ファイルを展開出来ませんでした。"},
      {900040, "[内部エラー]\n\nバッファ不足により\n[%s]ファイルを展開出来ませんでした。"},
      {901040, "[内部エラー]\n\nパックファイル[%s]が\nオープンできませんでした。"},
      // file, what is wrong with it
      {104070, "[%s]ファイルの内容が正しくありません。\n\n%s"},
      {105000, "The variable table file has the wrong version (555 is expected)."},
      {900070, "A declared variable number lies outside the variable table."},
      {901000, "The game title in the configuration is longer than 128 bytes."},
      {901020, "The configuration's screen size or game thread switch is out of range."},
      {901030, "The script list names a script number above the script count."},
  };
  return texts;
}

}  // namespace corvane::runtime
