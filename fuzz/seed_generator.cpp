// Writes the seed corpora of the fuzz targets: a few small valid files of each kind, built with
// the tests' compiled-file writer. Usage: fuzz_seed_generator CORPUS_ROOT (normally fuzz/corpus).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/frame_set.h"
#include "image/image_fixtures.h"
#include "save/save_format.h"
#include "script/format/command_catalog.h"
#include "script_format/compiled_file_writer.h"

namespace {

using namespace corvane::script;
using namespace corvane::script::testing;

std::filesystem::path g_root;

void Write(const std::string& target, const std::string& name, const std::vector<uint8_t>& data) {
  std::filesystem::path folder = g_root / target;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

// A valid file and a copy cut in half, so that the replay also walks an error path.
void WriteWithCut(const std::string& target, const std::string& name,
                  const std::vector<uint8_t>& data) {
  Write(target, name + ".bin", data);
  Write(target, name + "_cut.bin",
        std::vector<uint8_t>(data.begin(), data.begin() + data.size() / 2));
}

void WriteText(const std::string& target, const std::string& name, const std::string& text) {
  Write(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<CommandDef> CatalogDefinitions() {
  std::vector<CommandDef> defs;
  for (const CommandEntry& item : CommandCatalog()) {
    CommandDef def{item.name};
    for (const ArgumentEntry& a : item.args)
      def.args.push_back({a.name, a.value_kind, a.check_code});
    defs.push_back(def);
  }
  return defs;
}

void CommandDefinitions() {
  Write("command_defs", "catalog.bin", CommandDefinitionFile(CatalogDefinitions()));
  WriteWithCut("command_defs", "small",
               CommandDefinitionFile({{"NOP"}, {"CG", {{"NAME", 1, 0}, {"X", 0, 26}}}}));
  Write("command_defs", "empty.bin", CommandDefinitionFile({}));
}

void SmallFiles() {
  WriteWithCut("configuration", "640x480", ConfigurationFile(ConfigDraft{}));
  ConfigDraft desktop;
  desktop.width = desktop.height = 0;
  desktop.title = "";
  desktop.developer_mode = 1;
  Write("configuration", "desktop.bin", ConfigurationFile(desktop));

  WriteWithCut("error_texts", "two", ErrorTextFile({{105000, "version %d"}, {901030, "list"}}));
  Write("error_texts", "empty.bin", ErrorTextFile({}));

  WriteWithCut("version", "555", VersionFile(555, 1999, 3));
  Write("version", "554.bin", VersionFile(554, 1999, 3));

  WriteWithCut("script_list", "three",
               ScriptListFile({{0, "main.qvs", 1}, {2, "sub.qvs", 2}, {1, "title.qvs", 3}}));

  WriteWithCut(
      "declarations", "all_types",
      DeclarationFile({DeclDraft{1, 0, 1000, 1, {}, 5}, DeclDraft{2, 1, 1001, 2, {2, 3}, 0, 1.5},
                       DeclDraft{3, 0, 1002, 3, {4}, 0, 0, TextLiteral("text")}}));

  std::vector<LabelDraft> labels;
  for (int i = 0; i < 20; ++i) labels.push_back({"L" + std::to_string(i), i, uint16_t(i % 2)});
  labels.push_back({"SYSTEM_START", 0, 0});
  WriteWithCut("labels", "twenty_one", LabelFile(labels));
  Write("labels", "empty.bin", LabelFile({}));

  WriteText("game_settings", "full.ini",
            "# Corvane game settings\ntitle_word = dunmarsh\nbrand_word = VORALE\n");
  WriteText("game_settings", "crlf.ini", "\xEF\xBB\xBFtitle_word=\"a b\"\r\n; c\r\nother = 1\r\n");
}

// Scripts are written unscrambled: the fuzz target loads them with a zero key.
void Scripts() {
  const ScrambleKey zero = {};
  RecordDraft cond{0, 1, 0, IntLiteral(1)};
  RecordDraft next{1, 0, 0, {}, true, 0};
  RecordDraft end{2, 0, 0, {}, true, 4};
  RecordDraft label{0, 3, 0, TextLiteral("start")};
  RecordDraft variable_label{0, 3, 0, Concat(TextLiteral("st"), VariableToken(1000))};
  RecordDraft count{0, 1, 0, IntLiteral(3)};
  RecordDraft loop_end{1, 0, 0, {}, true, 7};
  RecordDraft message{0, 0, 0, {}, true, 0x00010002};
  WriteWithCut("script_program", "control_flow",
               ScriptFile({{44, {cond, next, end}, 0, 1},
                           {42, {label}, 0, 2},
                           {45, {}, 0, 3},
                           {48, {}, 0, 4},
                           {43, {label}, 0x0001, 5},
                           {42, {variable_label}, 0, 6},
                           {55, {count, loop_end}, 0, 7},
                           {58, {}, 0, 8},
                           {81, {message}, 0, 9}},
                          zero));
  Write("script_program", "empty.bin", ScriptFile({}, zero));
}

// Small pictures of every image format, each also cut in half.
void ImageSeeds() {
  namespace img = corvane::image::testing;
  img::Picture scene = img::Scene(12, 7, true);
  for (uint32_t method = 0; method <= 3; ++method) {
    WriteWithCut("engine_image", "method" + std::to_string(method),
                 img::EngineImageOf(scene, method));
  }
  std::vector<uint32_t> palette = {0x102030, 0xFFEEDD, 0x00FF00, 0x123456};
  std::vector<uint32_t> indices, colours;
  for (uint32_t i = 0; i < 5 * 3; ++i) {
    indices.push_back(i % 4);
    colours.push_back(0x80000000u | i * 0x030507u);
  }
  for (uint16_t bits : {1, 4, 8}) {
    std::vector<uint32_t> small(indices);
    if (bits == 1) {
      for (uint32_t& v : small) v &= 1;
    }
    WriteWithCut("bmp", "bits" + std::to_string(bits),
                 img::BmpFile(5, 3, bits, small,
                              std::vector<uint32_t>(palette.begin(),
                                                    palette.begin() + (bits == 1 ? 2 : 4))));
  }
  WriteWithCut("bmp", "bits24", img::BmpFile(5, 3, 24, colours));
  WriteWithCut("bmp", "bits32", img::BmpFile(5, 3, 32, colours));

  std::vector<uint8_t> gif_indices;
  for (int i = 0; i < 6 * 9; ++i) gif_indices.push_back(uint8_t(i / 5 % 4));
  img::GifDraft plain{6, 9, palette, false, 0, false, false, {{0, 0, 6, 9, gif_indices}}};
  WriteWithCut("gif", "plain", img::GifFile(plain));
  img::GifDraft placed{8, 12, palette, true, 2, true, true, {{1, 3, 6, 9, gif_indices, true}}};
  WriteWithCut("gif", "interlaced_transparent", img::GifFile(placed));

  WriteWithCut("png", "rgba", img::PngOf(scene, true));
  img::PngDraft grey{5, 4, 16, PNG_COLOR_TYPE_GRAY};
  for (int y = 0; y < 4; ++y) grey.rows.push_back({y * 1000, 40000, 65535, 7, y});
  grey.interlaced = true;
  WriteWithCut("png", "grey16_interlaced", img::PngFile(grey));
  img::PngDraft indexed{5, 2, 2, PNG_COLOR_TYPE_PALETTE};
  indexed.rows = {{0, 1, 2, 3, 0}, {3, 2, 1, 0, 1}};
  indexed.palette = palette;
  indexed.palette_alpha = {0, 128};
  WriteWithCut("png", "palette2_trns", img::PngFile(indexed));

  std::vector<uint8_t> samples;
  for (int i = 0; i < 16 * 8 * 3; ++i) samples.push_back(uint8_t(i * 7));
  WriteWithCut("jpeg", "rgb", img::JpegFile(16, 8, 3, samples));
  WriteWithCut("jpeg", "grey", img::JpegFile(16, 8, 1, samples));

  WriteWithCut("webp", "lossless", img::WebpLosslessOf(img::Scene(9, 5, false)));

  const std::vector<uint8_t> rgb = img::JpegFile(16, 8, 3, samples);
  const std::vector<uint8_t> mask = img::JpegFile(16, 8, 1, samples);
  const int32_t values[3] = {7, -1, 300};
  WriteWithCut("frame_set", "two_frames_alpha",
               corvane::image::BuildFrameSet({rgb, img::JpegFile(8, 4, 3, samples)},
                                             {mask, img::JpegFile(8, 4, 1, samples)}, values));
  WriteWithCut("frame_set", "opaque", corvane::image::BuildFrameSet({rgb}, {}, values));
}

// A save file with a variable, a layer, a group and the memory-slot archive; a memory slot's
// container; the same cut in half.
void SaveSeeds() {
  namespace save = corvane::save;
  const std::vector<int64_t> ints = {1, -2, 3};
  const uint32_t dims[1] = {3};
  const std::vector<std::string> texts = {"a", "\x8a\xbf"};
  const save::VariableContents int_array{1, 1, dims, 3, ints.data(), nullptr, nullptr};
  const save::VariableContents text_array{3, 1, dims, 2, nullptr, nullptr, texts.data()};
  save::Bytes payload, block1, block2, sub, group, layer, archive;
  save::BuildVariablePayload(int_array, true, 0, &payload);
  save::BuildVariableBlock(1000, payload, &block1);
  save::BuildVariablePayload(text_array, false, 1, &payload);
  save::BuildVariableBlock(1001, payload, &block2);
  save::BuildGroupBlock({block1, block2}, save::EstimatedVariableSize(int_array) + 64, &group);
  const uint32_t pixels[6] = {0xFF0000FF, 0x80112233, 0, 1, 2, 0xFFFFFFFF};
  save::BuildLayerPayload(3, 2, reinterpret_cast<const uint8_t*>(pixels), &payload);
  save::BuildLayerBlock(payload, &layer);
  save::PendingBlocks pending(save::kMaxDno + 1);
  pending[1] = block1;
  pending[2] = block2;
  pending[3] = group;
  pending[1023] = layer;
  save::SlotContents slots(save::kSlotCount);
  slots[0] = save::BuildContainer(pending, 1, 2);
  save::BuildArchiveBlock(slots, &archive);
  pending[save::kArchiveDno] = archive;
  WriteWithCut("save_file", "all_kinds", save::BuildContainer(pending, 1, save::kMaxDno));
  Write("save_file", "slot.bin", slots[0]);
  Write("save_file", "empty.bin", save::BuildContainer(save::PendingBlocks(), 1, 0));
// Text drawing: eight setting bytes (size, cell height, flags, kind, variant, edge, x, y), then
// code page 932 text.
void TextDrawingSeeds() {
  using namespace std::string_literals;
  WriteText("text_drawing", "antialiased_edge.bin",
            "\x14\x14\x01\x01\x00\x02\x04\x04\x82\xa0\x82\xa2"
            "a b"s);
  WriteText("text_drawing", "one_bit_shadow_trailing_lead.bin",
            "\x10\x20\x12\x05\x02\x0c\x00\x00"
            "ABC\x82"s);
  WriteText("text_drawing", "other_pitch_outside.bin",
            "\x1c\x18\x21\x08\x03\x00\xf0\x10\x8a\xbf\x83\x41\x81"s);
  WriteText("text_drawing", "zero_size.bin",
            "\x00\x00\x00\x00\x00\x00\x00\x00"
            "xyz"s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_ROOT\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  CommandDefinitions();
  SmallFiles();
  Scripts();
  ImageSeeds();
  SaveSeeds();
  TextDrawingSeeds();
  return 0;
}
