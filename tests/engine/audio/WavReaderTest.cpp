/*
 * Feeds WAV files assembled in memory to DecodeWav and checks the clip that comes back, or the
 * WavError text when the bytes are malformed. Accepted layouts and rejected files sit in tables
 * whose rows are decoded one by one, so a broken row is reported with its reason and the loop goes
 * on. One test goes through the disk instead, to see how LoadWavFile picks the clip name and the
 * error prefix, and the last one builds AudioClip objects without a WAV file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/BrowserBuild.h"
#include "engine/audio/AudioClip.h"
#include "tests/engine/audio/WavTestSupport.h"

using namespace engine;
using namespace wavtest;

namespace {

TEST(WavReader, ReadsPlainPcm16WithItsFormatAndSamples) {
  // Samples are interleaved, so six values at 2 channels make three frames: (0, 16384), (-32768,
  // 32767), (100, -100).
  auto clip = DecodeWav(Wav({0, 16384, -32768, 32767, 100, -100}, 2, 44100), "Stereo");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Stereo");
  EXPECT_EQ(clip->sampleRate(), 44100);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frames(), 3u);
  EXPECT_DOUBLE_EQ(clip->length(), 3.0 / 44100);
  // Sample takes the frame, then the channel. The scale is 1/32768, so 16384 reads as 0.5 and
  // -32768 as exactly -1.
  EXPECT_FLOAT_EQ(clip->Sample(0, 1), 0.5f);   // little-endian, signed
  EXPECT_FLOAT_EQ(clip->Sample(1, 0), -1.0f);
  // samples() is the raw interleaved array: index 3 is frame 1, channel 1.
  EXPECT_EQ(clip->samples()[3], 32767);
}

TEST(WavReader, AcceptsTheLayoutsRealWritersProduce) {
  const Bytes fmt = Chunk("fmt ", FmtBody({}));
  const Bytes data = Chunk("data", Pcm({1, 2, 3}));
  struct Case {
    Bytes file;
    std::size_t frames;
    const char* why;
  };
  Bytes wrongRiffSize = Riff({fmt, data});
  // Bytes 4 to 7 hold the RIFF size in little-endian order, so four 0xFF bytes claim 4294967295.
  wrongRiffSize[4] = 0xFF;  // streaming writers leave the RIFF size unset
  wrongRiffSize[5] = 0xFF;
  wrongRiffSize[6] = 0xFF;
  wrongRiffSize[7] = 0xFF;
  Bytes unpaddedOddChunkAtEnd = Riff({fmt, Chunk("data", Pcm({1, 2, 3})), Chunk("note", {'x'}, false)});
  // In the first row the LIST body has 5 bytes and a pad byte; a reader that stepped over 5 bytes
  // instead of 6 would look for the fmt id one byte early. The last row has a data chunk of length
  // zero, which is valid and gives 0 frames, unlike a file with no data chunk.
  const std::vector<Case> cases = {
      {Riff({Chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), fmt, data}), 3,
       "an odd-sized chunk before fmt is skipped with its pad byte"},
      {Riff({fmt, Chunk("fact", {0, 0, 0, 0}), data, Chunk("LIST", {1, 2})}), 3,
       "unknown chunks around data are skipped"},
      {Riff({Chunk("fmt ", ExtensibleFmtBody(1, 22050, 1)), data}), 3, "extensible header, PCM subtype"},
      {Riff({Chunk("fmt ", [] { auto b = FmtBody({}); b.push_back(0); b.push_back(0); return b; }()), data}),
       3, "an 18-byte fmt chunk (cbSize present)"},
      {wrongRiffSize, 3, "a RIFF size larger than the file"},
      {unpaddedOddChunkAtEnd, 3, "a trailing chunk that lost its pad byte"},
      {Riff({fmt, Chunk("data", {})}), 0, "no samples: an empty clip"},
  };
  for (const auto& c : cases) {
    try {
      auto clip = DecodeWav(c.file, "x");
      EXPECT_EQ(clip->frames(), c.frames) << c.why;
    } catch (const WavError& e) {
      ADD_FAILURE() << c.why << ": " << e.what();
    }
  }
}

TEST(WavReader, RejectsMalformedFilesSayingWhy) {
  const Bytes fmt = Chunk("fmt ", FmtBody({}));
  const Bytes data = Chunk("data", Pcm({1, 2, 3, 4}));
  Bytes truncated = Riff({fmt, data});
  // Four samples are 8 bytes, so cutting 3 leaves the 5 that the expected message quotes.
  truncated.resize(truncated.size() - 3);  // data claims more than remains
  Bytes notRiff = Riff({fmt, data});
  notRiff[0] = 'X';
  Bytes notWave = Riff({fmt, data});
  notWave[8] = 'A';
  struct Case {
    Bytes file;
    const char* message;  // part of what()
    const char* why;
  };
  // Block align decides which check a row meets: 9 channels come with the matching 18, while 2
  // channels with 2 contradict the 4 that 16-bit stereo needs. Three samples are 6 bytes, one and
  // a half stereo frames. The foreign GUID row flips a bit in the last byte but keeps subtype tag
  // 1, so the tail has to be compared as well as the tag.
  const std::vector<Case> cases = {
      {{}, "too short", "empty file"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0}, "too short", "cut inside the header"},
      {notRiff, "not a RIFF file", "wrong magic"},
      {notWave, "not WAVE", "a RIFF file of another kind"},
      {Riff({data}), "data chunk before the fmt chunk", "no format to read the samples with"},
      {Riff({fmt}), "no data chunk", "format but no samples"},
      {Riff({}), "no fmt chunk", "nothing but the header"},
      {truncated, "claims 8 bytes but only 5 remain", "data chunk cut short"},
      {Riff({Chunk("fmt ", {1, 0, 1, 0})}), "needs at least 16", "fmt chunk too small"},
      {Riff({Chunk("fmt ", FmtBody({3, 1, 22050, 32, 0})), data}), "format 3 is not PCM", "float samples"},
      {Riff({Chunk("fmt ", FmtBody({1, 1, 22050, 8, 0})), data}), "8-bit samples", "8-bit PCM"},
      {Riff({Chunk("fmt ", FmtBody({1, 1, 22050, 24, 0})), data}), "24-bit samples", "24-bit PCM"},
      {Riff({Chunk("fmt ", FmtBody({1, 0, 22050, 16, 2})), data}), "0 channels", "no channels"},
      {Riff({Chunk("fmt ", FmtBody({1, 9, 22050, 16, 18})), data}), "9 channels", "too many channels"},
      {Riff({Chunk("fmt ", FmtBody({1, 1, 0, 16, 0})), data}), "sample rate 0", "rate zero"},
      {Riff({Chunk("fmt ", FmtBody({1, 2, 22050, 16, 2})), data}), "block align 2", "align disagrees"},
      {Riff({Chunk("fmt ", FmtBody({1, 2, 22050, 16, 0})), Chunk("data", Pcm({1, 2, 3}))}),
       "not a whole number of frames", "half a stereo frame at the end"},
      {Riff({fmt, fmt, data}), "two fmt chunks", "ambiguous format"},
      {Riff({Chunk("fmt ", ExtensibleFmtBody(1, 22050, 3)), data}), "format 3 is not PCM",
       "extensible header, float subtype"},
      {Riff({Chunk("fmt ", [] { auto b = ExtensibleFmtBody(1, 22050, 1); b.back() ^= 1; return b; }()), data}),
       "unknown subtype", "extensible header, foreign GUID"},
  };
  for (const auto& c : cases) {
    try {
      DecodeWav(c.file, "Bad");
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const WavError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.why << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("'Bad'"), std::string::npos) << "names the clip: " << e.what();
    }
  }
}

TEST(WavReader, FileLoadingNamesTheClipAfterTheFileAndErrorsAfterThePath) {
  auto dir = std::filesystem::temp_directory_path() / ("kelvorn-wav-" + kelvorn::test::ProcessTag());
  std::filesystem::create_directories(dir);
  {
    // Temporaries live to the end of the statement: the pointer from the first Wav call stays
    // valid through write, and the stream is closed before the file is read below.
    std::ofstream(dir / "Seal_Polish.wav", std::ios::binary).write(
        reinterpret_cast<const char*>(Wav({1, 2}).data()), std::streamsize(Wav({1, 2}).size()));
    std::ofstream(dir / "junk.wav", std::ios::binary) << "not a wav at all";
  }
  auto clip = LoadWavFile(dir / "Seal_Polish.wav");
  EXPECT_EQ(clip->name(), "Seal_Polish");
  EXPECT_EQ(LoadWavFile(dir / "Seal_Polish.wav", "Other")->name(), "Other");
  // One file has bad contents and the other does not exist. Both have to surface as WavError,
  // since another exception type would escape the catch and end the test.
  for (const char* file : {"junk.wav", "absent.wav"}) {
    try {
      LoadWavFile(dir / file);
      ADD_FAILURE() << file << " loaded";
    } catch (const WavError& e) {
      // rfind with position 0 can match only at the start, so the message must begin with the full
      // path.
      EXPECT_EQ(std::string(e.what()).rfind((dir / file).string(), 0), 0u) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(AudioClip, RejectsImpossibleShapesAndConvertsFloats) {
  EXPECT_THROW(AudioClip("x", 0, 1, {}), std::invalid_argument);
  EXPECT_THROW(AudioClip("x", 22050, 0, {}), std::invalid_argument);
  // Three samples cannot be split into whole stereo frames.
  EXPECT_THROW(AudioClip("x", 22050, 2, {1, 2, 3}), std::invalid_argument);
  const float in[] = {0.0f, 1.0f, -1.0f, 2.0f, -7.0f, 0.5f};
  auto clip = AudioClip::FromFloats("f", 8000, 1, in);
  // Floats are clamped to [-1, 1] and scaled by 32767: 2 becomes 32767, -7 becomes -32767, and 0.5
  // gives 16383.5, which rounds to 16384.
  EXPECT_EQ(clip->samples(), (std::vector<std::int16_t>{0, 32767, -32767, 32767, -32767, 16384}));
}

}  // namespace
