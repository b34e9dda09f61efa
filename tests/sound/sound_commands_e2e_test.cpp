// The sound commands' arguments, errors and read-backs, and the decoders behind them, seen from
// scripts run headless.
#include <gtest/gtest.h>

#include "ogg_encoder.h"
#include "sound_game.h"
#include "wav_builder.h"

namespace corvane::sound {
namespace {

using testing::Bytes;
using testing::RunSoundGame;
using testing::SoundRun;

// One second of stereo 16-bit PCM at 44.1 kHz: the left channel cycles from 1000 to 1006 and the
// right stays at -3000. Its 44100 frames are why LENGTH reads back 1000.
Bytes Tone() {
  std::vector<int16_t> s;
  for (int i = 0; i < 44100; ++i) {
    s.push_back(int16_t(1000 + i % 7));
    s.push_back(int16_t(-3000));
  }
  return testing::PcmWav16(2, 44100, s);
}

TEST(SoundCommands, SoundInfoReadsEverySettingWithItsPrecedence) {
  // Each row pairs a SOUNDINFO switch list with the value it should store for the sound set up
  // below. PLAYING, LEVELL and LEVELR read 0 because the sound is loaded but never played.
  const struct {
    const char* switches;
    nlohmann::json value;
  } cases[] = {
      {"LOADED=1", 1},
      {"ENABLE=1", 1},
      {"PLAYING=1", 0},
      {"PAUSE=1", 0},
      {"VOLUME=1", 200},
      {"PAN=1", 100},
      {"FREQ=1", 300},
      {"CODEC=1", 2},
      {"START=1", 250},
      {"LOOPSTART=1", 125},
      {"END=1", 900},
      {"COUNT=1", 3},
      {"PASSES=1", 0},
      {"POSITION=1", 0},
      {"LENGTH=1", 1000},
      {"CHANNELS=1", 2},
      {"BITS=1", 16},
      {"RATE=1", 44100},
      {"LEVELL=1", 0},
      {"LEVELR=1", 0},
      {"SOURCE=1", 0},
      // The first of 1 to 7 decides; else the last of 8 to 22 in the order 9, 8, 10, ..., 22.
      {"VOLUME=1, LOADED=1", 1},
      {"PAN=1, VOLUME=1", 200},
      {"LENGTH=1, CHANNELS=1", 2},
      {"END=1, START=1", 900},
      {"SOURCE=1, PLAYING=1", 0},
  };
  // Sets every readable setting to a distinct value. FILE is given as "tone" without an extension;
  // the read-back of FILE shows it resolved to tone.wav.
  std::string script =
      "global int v[40]\nglobal str name\nglobal str missing_name = \"x\"\n"
      "global int missing = 7\n*SYSTEM_START\n"
      "SOUND NAME=\"a\", FILE=\"tone\", VOLUME=200, PAN=100, FREQ=300, "
      "START=250, LOOPSTART=125, END=900, COUNT=3\n"
      // Requests that do not wait are carried out by the sound thread's next pass.
      "WAIT TIME=50\n";
  // Case i writes into v[i], so the array index lines up with the table row.
  for (size_t i = 0; i < std::size(cases); ++i) {
    script += std::string("SOUNDINFO NAME=\"a\", ") + cases[i].switches + ", VAR=v[" +
              std::to_string(i) + "]\n";
  }
  // The two reads of an unknown name start from "x" and 7, so the expected empty string and 0 show
  // that the command overwrote them.
  script +=
      "SOUNDINFO NAME=\"a\", FILE=1, VAR=name\n"
      "SOUNDINFO NAME=\"nothing\", FILE=1, VAR=missing_name\n"
      "SOUNDINFO NAME=\"nothing\", VOLUME=1, VAR=missing\nEXIT\n";
  const SoundRun r = RunSoundGame(script, {{"tone.wav", Tone()}});
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  ASSERT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  // Globals are dumped by number in declaration order: v is 1000, name 1001, missing_name 1002 and
  // missing 1003.
  const auto& v = r.run.Var("1000");
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(v[i], cases[i].value) << cases[i].switches;
  }
  EXPECT_EQ(r.run.Var("1001"), "tone.wav");
  EXPECT_EQ(r.run.Var("1002"), "");
  EXPECT_EQ(r.run.Var("1003"), 0);
}

TEST(SoundCommands, ErrorsAndQuietEnds) {
  const struct {
    const char* what;
    std::string body;
    int error;
    nlohmann::json after;  // the variable set after the command, when the run went on
  } cases[] = {
      {"a missing file ends the command quietly and makes no sound",
       "SOUND NAME=\"a\", FILE=\"none\", PLAY=1\nSOUNDINFO NAME=\"a\", LOADED=1, VAR=after\n", 0,
       0},
      {"a new name without a file does nothing",
       "SOUND NAME=\"a\", VOLUME=3\nSOUNDINFO NAME=\"a\", VOLUME=1, VAR=after\n", 0, 0},
      {"a file for a group that does not exist", "SOUND NAME=\"g/\", FILE=\"tone.wav\"\n", 101292,
       nullptr},
      {"a group made without a file exists",
       "SOUND NAME=\"g/\", VOLUME=9\nWAIT TIME=50\nSOUNDINFO NAME=\"g/\", VOLUME=1, VAR=after\n", 0,
       9},
      {"a name over 255 bytes is a missing file",
       "SOUND NAME=\"a\", FILE=\"" + std::string(300, 'x') +
           "\"\n"
           "SOUNDINFO NAME=\"a\", LOADED=1, VAR=after\n",
       0, 0},
      {"a broken file leaves the sound stopped",
       "SOUND NAME=\"a\", FILE=\"broken.wav\", PLAY=1\nSOUNDINFO NAME=\"a\", PLAYING=1, "
       "VAR=after\n",
       0, 0},
      {"the system variable says sound is on", "after = sys_sound_on\n", 0, 1},
  };
  // Each case runs a fresh game with after starting at 5, so a read of 0 or 9 proves the command
  // wrote it. broken.wav is 60 bytes of 'R', so it cannot begin with a RIFF tag.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SoundRun r =
        RunSoundGame(std::string("global int after = 5\n*SYSTEM_START\n") + c.body + "EXIT\n",
                     {{"tone.wav", Tone()}, {"broken.wav", Bytes(60, 'R')}});
    ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
    EXPECT_EQ(r.run.ErrorId(), c.error) << r.run.ErrorText();
    // A null expectation marks a run that stopped on its error, where the variable's value says
    // nothing.
    if (!c.after.is_null()) {
      EXPECT_EQ(r.run.Var("1000"), c.after);
    }
  }
}

TEST(SoundCommands, SoundOffInTheConfigurationMakesEveryCommandQuiet) {
  // The fourth argument is project text that turns sound off, and 600 repeats the default frame
  // limit so that argument can be reached. Both variables start at 5, so reading back 0 shows they
  // were written. The capture file still gets a valid header, but with no frames.
  const SoundRun r = RunSoundGame(
      "global int on = 5\nglobal int loaded = 5\n*SYSTEM_START\non = sys_sound_on\n"
      "SOUND NAME=\"a\", FILE=\"tone.wav\", PLAY=1\n"
      "SOUNDINFO NAME=\"a\", LOADED=1, VAR=loaded\nEXIT\n",
      {{"tone.wav", Tone()}}, 600, "sound = 0\n");
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  EXPECT_EQ(r.run.Var("1000"), 0);
  EXPECT_EQ(r.run.Var("1001"), 0);
  ASSERT_TRUE(r.capture.header_ok);
  EXPECT_EQ(r.capture.Frames(), 0u);
}

TEST(SoundCommands, SoundDelRemovesGroupsDepthFirstAndForgetsQueuedRequests) {
  // Requests that do not wait pile up in the queue; deleting the sounds they name right after
  // must leave nothing that points at a freed node (the sanitizers watch this test).
  const SoundRun r = RunSoundGame(
      "global int v[6]\nglobal int i\n*SYSTEM_START\n"
      "SOUND NAME=\"g/\"\nSOUND NAME=\"g/h/\"\n"
      "SOUND NAME=\"g/a\", FILE=\"tone.wav\", PLAY=1\n"
      "SOUND NAME=\"g/h/b\", FILE=\"tone.wav\"\n"
      "SOUND NAME=\"c\", FILE=\"broken.wav\"\n"
      "i = 0\nLOOP 100\n"
      "  SOUND NAME=\"g/a\", VOLUME=10, PAN=20\n  SOUND NAME=\"g/h/b\", FREQ=300\n"
      "  SOUND NAME=\"c\", VOLUME=i\n  i += 1\nLOOPEND\n"
      "SOUNDDEL NAME=\"c\"\nSOUNDDEL NAME=\"g/\"\n"
      "SOUNDINFO NAME=\"g/a\", LOADED=1, VAR=v[0]\n"
      "SOUNDINFO NAME=\"g/h/b\", LOADED=1, VAR=v[1]\n"
      "SOUNDINFO NAME=\"g/h/\", ENABLE=1, VAR=v[2]\n"
      "SOUNDINFO NAME=\"c\", ENABLE=1, VAR=v[3]\n"
      "WAIT TIME=200\nv[4] = 1\nEXIT\n",
      {{"tone.wav", Tone()}, {"broken.wav", Bytes(60, 'R')}});
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  // v[4] is set only after the wait, so its 1 proves the run got past both deletions; v[5] is
  // never written. Deleting g/ also took g/h/, g/h/b and g/a with it.
  EXPECT_EQ(r.run.Var("1000"), nlohmann::json({0, 0, 0, 0, 1, 0}));
  // Nothing sounds after the deletion.
  ASSERT_TRUE(r.capture.header_ok);
  const size_t last = r.capture.Frames() - 1;
  // tone.wav's left channel never drops below 1000, so a silent final frame means nothing was
  // still playing it.
  EXPECT_EQ(r.capture.Left(last), 0);
}

TEST(SoundCommands, AFullQueueRefusesThePostAndTheGameGoesOn) {
  // 1100 requests are posted in a loop without a wait. The run reports error 110200, yet it still
  // sets done, which Var("1000") reads.
  const SoundRun r = RunSoundGame(
      "global int done = 0\n*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"tone.wav\"\n"
      "LOOP 1100\n  SOUND NAME=\"a\", VOLUME=10\nLOOPEND\ndone = 1\nWAIT TIME=100\nEXIT\n",
      {{"tone.wav", Tone()}});
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 110200);
  EXPECT_EQ(r.run.Var("1000"), 1);
}

TEST(SoundCommands, CompressedWavIsConvertedOnceAndPlays) {
  // One IMA ADPCM block (mono, 44.1 kHz): header sample 1000, then nibbles of 0 (+0 each at
  // index 0, step 7: 7 >> 3 = 0), so every sample is 1000.
  Bytes block;
  // The block header holds the first sample as two little-endian bytes, then a step index byte of
  // 0 and a reserved byte of 0.
  testing::PutLe(&block, 1000, 2);
  block.push_back(0);
  block.push_back(0);
  // The rest of the 2048-byte block is zero bytes, and each byte holds two zero nibbles.
  block.insert(block.end(), 2048 - 4, 0x00);
  Bytes data;
  // Thirty copies of the block give over 122000 samples at two per data byte, well beyond the 200
  // ms the script waits.
  for (int i = 0; i < 30; ++i) data.insert(data.end(), block.begin(), block.end());
  const Bytes ima =
      testing::Riff({testing::Chunk("fmt ", testing::FormatChunkData(0x11, 1, 44100, 2048, 4,
                                                                     {2, 0, 0xF9, 0x0F})),
                     testing::Chunk("data", data)});
  const SoundRun r = RunSoundGame(
      "global int v[4]\n*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"ima.wav\", PLAY=1\n"
      "WAIT TIME=100\nSOUNDINFO NAME=\"a\", SOURCE=1, VAR=v[0]\n"
      "SOUNDINFO NAME=\"a\", BITS=1, VAR=v[1]\nSOUNDINFO NAME=\"a\", LEVELL=1, VAR=v[2]\n"
      "SOUND NAME=\"a\", PAUSE=1\nSOUND NAME=\"a\", PAUSE=0\n"
      "SOUNDINFO NAME=\"a\", LEVELR=1, VAR=v[3]\nWAIT TIME=100\nEXIT\n",
      {{"ima.wav", ima}});
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  // SOURCE reads 2 for the compressed WAV and BITS reads 16 after conversion. The level is the
  // constant 1000 before the pause and again right after it is lifted; the mono source shows on
  // both channels.
  EXPECT_EQ(r.run.Var("1000"), nlohmann::json({2, 16, 1000, 1000}));
  const size_t last = r.capture.Frames() - 1;
  EXPECT_EQ(r.capture.Left(last), 1000);
}

TEST(SoundCommands, OggVorbisLoadsPlaysAndRefusesChainedStreams) {
  // One second of a 440 Hz sine, two channels at 44.1 kHz, with the default serial number 1.
  const Bytes ogg = testing::EncodeOggSine(2, 44100, 44100, 440.0);
  ASSERT_FALSE(ogg.empty());
  Bytes chained = ogg;
  // Appending a second stream with serial 2 after the first makes a chained file.
  const Bytes second = testing::EncodeOggSine(2, 44100, 4410, 880.0, 2);
  chained.insert(chained.end(), second.begin(), second.end());
  const SoundRun r = RunSoundGame(
      "global int v[8]\n*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"sine\", PLAY=1\n"
      "SOUNDINFO NAME=\"a\", CODEC=1, VAR=v[0]\nSOUNDINFO NAME=\"a\", SOURCE=1, VAR=v[1]\n"
      "SOUNDINFO NAME=\"a\", LENGTH=1, VAR=v[2]\nSOUNDINFO NAME=\"a\", CHANNELS=1, VAR=v[3]\n"
      "SOUNDINFO NAME=\"a\", RATE=1, VAR=v[4]\n"
      "SOUND NAME=\"b\", FILE=\"chained.ogg\", PLAY=1\n"
      "SOUNDINFO NAME=\"b\", PLAYING=1, VAR=v[5]\n"
      "WAIT TIME=300\nSOUNDINFO NAME=\"a\", POSITION=1, VAR=v[6]\nEXIT\n",
      {{"sine.ogg", ogg}, {"chained.ogg", chained}});
  ASSERT_TRUE(r.run.assembled) << r.run.assembler_error;
  EXPECT_EQ(r.run.ErrorId(), 0) << r.run.ErrorText();
  const auto& v = r.run.Var("1000");
  // Ogg reads 1 for both CODEC and SOURCE, and LENGTH reads 1000 ms for the one-second sine;
  // FILE="sine" found sine.ogg.
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 1000);
  EXPECT_EQ(v[3], 2);
  EXPECT_EQ(v[4], 44100);
  // The chained file was refused, so b never started playing.
  EXPECT_EQ(v[5], 0);
  // The position after the 300 ms wait, with a 50 ms margin either way.
  EXPECT_GE(v[6], 250);
  EXPECT_LE(v[6], 350);
  // The sine is heard at about its amplitude (0.5 of full scale).
  int peak = 0;
  for (int16_t s : r.capture.samples) peak = std::max(peak, std::abs(int(s)));
  // Half of full scale is about 16384; the bounds leave room for lossy coding.
  EXPECT_GT(peak, 14000);
  EXPECT_LT(peak, 19000);
}

TEST(SoundCommands, TheCaptureIsFinishedAfterAFatalErrorAndAtTheFrameLimit) {
  // GOTO to a label built at run time that no script defines ends the run with a fatal error,
  // after 200 ms of sound.
  const SoundRun error = RunSoundGame(
      "global str target\n*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"tone.wav\", PLAY=1\nWAIT "
      "TIME=200\n"
      "target = \"no\" + \"where\"\nGOTO target\n",
      {{"tone.wav", Tone()}});
  ASSERT_TRUE(error.run.assembled) << error.run.assembler_error;
  EXPECT_NE(error.run.ErrorId(), 0);
  ASSERT_TRUE(error.capture.header_ok);
  // The data size in the header matches the bytes written: the file size less the 44-byte header.
  EXPECT_EQ(error.capture.data_size, error.capture.file_size - 44);
  // More than a fifth of a second was recorded, which covers the 200 ms wait before the error.
  EXPECT_GT(error.capture.Frames(), 44100u / 5);

  const SoundRun limited = RunSoundGame(
      "*SYSTEM_START\nSOUND NAME=\"a\", FILE=\"tone.wav\", PLAY=1\n*again\nWAIT 1\nGOTO *again\n",
      {{"tone.wav", Tone()}}, 30);
  ASSERT_TRUE(limited.capture.header_ok);
  EXPECT_EQ(limited.capture.riff_size, limited.capture.file_size - 8);
  // 30 frames at 60 a second: about half a second of sound, all of it recorded.
  EXPECT_GT(limited.capture.Frames(), 44100u * 4 / 10);
  EXPECT_LT(limited.capture.Frames(), 44100u * 7 / 10);
}

}  // namespace
}  // namespace corvane::sound
