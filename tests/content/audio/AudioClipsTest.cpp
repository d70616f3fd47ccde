/*
 * Checks the game's voice, music and effect clips in three stages: the tables that list them, the
 * built sound files, and the script that supplies the spoken text. The table tests match the
 * VoiceClips rows against the clip names the game uses and the localized terms, without opening
 * any audio. The BuiltClips tests load clips through engine::Resources and measure length,
 * loudness and peaks, so the assets must be built first. The generator tests run make-clips in a
 * shell and compare what it prints with the game's own localization and CSV parser.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/BrowserBuild.h"
#include "content/audio/AudioClips.h"
#include "content/l10n/TermCsv.h"
#include "content/l10n/Terms.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/animals/AudioClipNames.h"

namespace kelvorn::content {
namespace {

namespace fs = std::filesystem;

// Every clip-name format the game loads.
std::vector<std::string> GameClipFormats() {
  // Duplicates are kept on purpose: the caller checks the raw count and builds its own set where
  // distinct names matter.
  std::vector<std::string> formats;
  for (const auto& [animal, format] : AudioClipNames::AnimalToClipName()) formats.emplace_back(format);
  for (const auto& [cheer, format] : AudioClipNames::CheersToClipNameMapper()) formats.emplace_back(format);
  formats.emplace_back(AudioClipNames::ScanTheStartCode);
  formats.emplace_back(AudioClipNames::AlreadyCollected);
  return formats;
}

// Root mean square over the samples of all channels, scaled so that full 16-bit range is 1: a clip
// holding 16384 throughout gives 0.5. An empty clip gives 0 instead of dividing by zero.
double Rms(const engine::AudioClip& clip) {
  double sum = 0;
  for (auto s : clip.samples()) sum += double(s) * s;
  return clip.samples().empty() ? 0 : std::sqrt(sum / double(clip.samples().size())) / 32768.0;
}

// Both from and count are in frames, and only channel 0 is read. The range is cut off at the
// clip's end, so an empty or out-of-range stretch gives 0.
double PeakOf(const engine::AudioClip& clip, std::size_t from, std::size_t count) {
  double peak = 0;
  for (std::size_t i = from; i < from + count && i < clip.frames(); ++i)
    peak = std::max(peak, std::abs(double(clip.Sample(i, 0))));
  return peak;
}

TEST(VoiceClips, EveryClipTheGameLoadsHasOneRowWhoseTermHasTextInBothLanguages) {
  std::set<std::string> rows;
  for (const auto& row : VoiceClips())
    EXPECT_TRUE(rows.insert(std::string(row.format)).second) << row.format << " appears twice";
  const auto formats = GameClipFormats();
  // Animals, cheers and the two single lines, 33 in all. Adding a clip name to either map means
  // changing this sum too.
  EXPECT_EQ(formats.size(), 27u + 4u + 2u);
  for (const auto& format : formats) EXPECT_TRUE(rows.contains(format)) << format << " has no row";
  // Every format was found among the rows above, so equal sizes leave no room for a row the game
  // does not use.
  EXPECT_EQ(rows.size(), std::set<std::string>(formats.begin(), formats.end()).size())
      << "no rows for clips the game never loads";

  for (const char* language : {"Polish", "English"}) {
    auto localization = MakeLocalization(language);
    for (const auto& row : VoiceClips())
      EXPECT_TRUE(localization->HasText(row.term)) << row.format << ": " << row.term << " has no " << language << " text";
  }
}

TEST(VoiceClips, TheRowsSayWhatTheCatalogueMeans) {
  // The special clips speak the line of the moment they belong to.
  struct Case {
    std::string_view format;
    std::string_view term;
  };
  const std::vector<Case> cases = {
      {AudioClipNames::WelcomeToKelvorn, "COLLECT_BLUE_WHALE"},
      {AudioClipNames::YouHelpedAllAnimals, "COLLECT_BLUE_WHALE_WITH_MOM"},
      {AudioClipNames::Seal, "COLLECT_SEAL"},
      {AudioClipNames::Clowanfish, "COLLECT_CLOWNFISH"},
      {AudioClipNames::Done, "YOU_MADE_IT"},
      {AudioClipNames::Wow, "WOW"},
      {AudioClipNames::ScanTheStartCode, "SCAN_THE_START_CODE"},
      {AudioClipNames::AlreadyCollected, "ALREADY_COLLECTED"},
  };
  for (const auto& c : cases) {
    auto it = std::find_if(VoiceClips().begin(), VoiceClips().end(),
                           [&](const VoiceClip& r) { return r.format == c.format; });
    // Has to stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(it, VoiceClips().end()) << c.format;
    EXPECT_EQ(it->term, c.term) << c.format;
  }
}

// The build's asset folder, as the resource store finds it by default.
class BuiltClips : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so unbuilt assets give this one
  // message and not a failure for each clip.
  void SetUp() override {
    engine::Resources::SetAssetRoot({});
    if (!fs::is_directory(engine::Resources::assetRoot() / "Audio"))
      GTEST_FAIL() << "no clips in " << engine::Resources::assetRoot() << ": build the target assets";
  }
  // Drops the loaded clips so that the next test does not start with this one's cache.
  void TearDown() override { engine::Resources::ClearCache(); }
};

TEST_F(BuiltClips, TheSealSpeaksPolishThroughTheResourceStore) {
  // Declared before the load so that warnings and errors logged during it are counted at the end.
  engine::LogCapture log;
  auto clip = engine::Resources::LoadAudioClip(AudioClipNames::ClipPath(AudioClipNames::Seal, "Polish"));
  ASSERT_TRUE(clip) << "Audio/Seal_Polish";
  EXPECT_EQ(clip->name(), "Seal_Polish");
  EXPECT_GT(clip->length(), 0.5) << "a spoken sentence";
  EXPECT_GT(Rms(*clip), 0.02) << "and not silence";
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(BuiltClips, EveryVoiceClipExistsInBothLanguagesAsMonoSpeech) {
  for (const auto& row : VoiceClips()) {
    // Declared outside the language loop so the two recordings can be compared after it. The
    // ASSERT on each load ensures that neither is null by then.
    engine::AudioClipPtr polish, english;
    for (const char* language : {"Polish", "English"}) {
      const std::string path = AudioClipNames::ClipPath(row.format, language);
      auto clip = engine::Resources::LoadAudioClip(path);
      ASSERT_TRUE(clip) << path;
      EXPECT_EQ(clip->sampleRate(), 22050) << path;
      EXPECT_EQ(clip->channels(), 1) << path;
      // Even "Wow!" takes longer than half a second with its pauses.
      EXPECT_GT(clip->length(), 0.5) << path;
      EXPECT_LT(clip->length(), 20.0) << path;
      EXPECT_GT(Rms(*clip), 0.02) << path;
      (std::string_view(language) == "Polish" ? polish : english) = clip;
    }
    // Catches a clip built from the wrong language's text, which would pass every check on format
    // and loudness.
    EXPECT_NE(polish->samples(), english->samples()) << row.format << ": the same clip in both languages";
  }
}

TEST_F(BuiltClips, MusicLoopsQuietlyAtItsSeamAndEffectsAreShort) {
  ASSERT_EQ(MusicClipPaths().size(), 3u);
  for (auto path : MusicClipPaths()) {
    auto clip = engine::Resources::LoadAudioClip(path);
    ASSERT_TRUE(clip) << path;
    EXPECT_GE(clip->length(), 20.0) << path;
    EXPECT_LE(clip->length(), 40.0) << path;
    EXPECT_GT(Rms(*clip), 0.03) << path << " is audible";
    // Both ends near silence, so a looping source never clicks at the seam.
    const std::size_t tenMs = std::size_t(clip->sampleRate() / 100);
    // Ten milliseconds at 22050 Hz is 220 frames after truncation; the end check starts that many
    // frames before the last one.
    EXPECT_LT(PeakOf(*clip, 0, tenMs), 0.02) << path << " start";
    EXPECT_LT(PeakOf(*clip, clip->frames() - tenMs, tenMs), 0.02) << path << " end";
  }
  ASSERT_EQ(EffectClipPaths().size(), 3u);
  for (auto path : EffectClipPaths()) {
    auto clip = engine::Resources::LoadAudioClip(path);
    ASSERT_TRUE(clip) << path;
    EXPECT_LT(clip->length(), 2.0) << path;
    // Uses the peak where music uses Rms, since a brief effect that fades out can have a low
    // average and still be clearly heard.
    EXPECT_GT(PeakOf(*clip, 0, clip->frames()), 0.3) << path << " is audible";
  }
}

// The clip generator reads terms.csv with its own small parser; what it
// speaks must be what the game shows.

fs::path MakeClips() { return fs::path(__FILE__).parent_path() / "../../../content/audio/make-clips"; }

// Wraps the text in single quotes, inside which a POSIX shell expands nothing. A quote in the text
// closes the string, adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What `make-clips text` prints, without its final newline; empty on failure.
std::string SpokenText(const fs::path& csv, std::string_view term, std::string_view language, int* status = nullptr) {
  const std::string command = "bash " + Quote(MakeClips().string()) + " text " + Quote(csv.string()) + " " +
                              Quote(std::string(term)) + " " + Quote(std::string(language)) + " 2>/dev/null";
  // The deleter closes the pipe if reading throws. On the normal path release() below hands it
  // over, so pclose runs once and its result can be kept.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  int rc = pclose(pipe.release());
  // This is a wait status and not the plain exit code: on Linux, exit 1 arrives as 256. Callers
  // should only compare it with zero.
  if (status) *status = rc;
  // Removes a single newline, so any further line breaks at the end of the text still count in the
  // comparison.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ClipGenerator, SpeaksExactlyTheTextsTheGameShows) {
  KELVORN_SKIP_IN_BROWSER_BUILD("it runs the clip script");
  const fs::path terms = fs::path(__FILE__).parent_path() / "../../../content/l10n/terms.csv";
  // The script's error output is discarded, so without this check a missing script would show up
  // only as a run of empty texts.
  ASSERT_TRUE(fs::exists(MakeClips())) << MakeClips();
  for (const char* language : {"Polish", "English"}) {
    auto localization = MakeLocalization(language);
    for (const auto& row : VoiceClips())
      EXPECT_EQ(SpokenText(terms, row.term, language), localization->GetText(row.term)) << row.term << " " << language;
  }
}

TEST(ClipGenerator, ReadsSpreadsheetCsvAsTheGameDoes) {
  KELVORN_SKIP_IN_BROWSER_BUILD("it runs the clip script");
  // Quoting that spreadsheets write: commas, doubled quotes, line breaks,
  // CRLF, a byte-order mark, and shell syntax that must stay plain text.
  const std::string csv =
      "\xEF\xBB\xBFterm,Polish,English\r\n"
      "COMMA,\"Cześć, morze!\",\"Hello, sea!\"\r\n"
      "QUOTES,\"Powiedz \"\"ahoj\"\"\",\"Say \"\"ahoy\"\"\"\r\n"
      "LINES,\"Pierwsza\r\ndruga\",\"First\r\nsecond\"\r\n"
      "PLAIN,Foka,Seal\r\n"
      "SHELL,\"$(rm -rf /) `id` ; | & > x\",\"-v --help [[a]]\"\r\n";
  // The process tag keeps test processes running at the same time from overwriting each other's
  // file.
  const fs::path file = fs::temp_directory_path() / ("kelvorn-gen-" + kelvorn::test::ProcessTag() + ".csv");
  // Binary mode writes the CRLF bytes unchanged, and the temporary stream is closed by the end of
  // the statement, before the script opens the file.
  std::ofstream(file, std::ios::binary) << csv;

  auto parsed = ParseTermCsv(csv);
  ASSERT_TRUE(parsed.errors.empty());
  for (const auto& [term, texts] : parsed.table) {
    // The game's parser keeps CRLF inside a field as written; speech does not care.
    auto plain = [](std::string s) {
      // Only the carriage return goes; the line break must still match, so LINES is compared as
      // "First", a newline, then "second".
      std::erase(s, '\r');
      return s;
    };
    EXPECT_EQ(SpokenText(file, term, "Polish"), plain(texts.polish)) << term;
    EXPECT_EQ(SpokenText(file, term, "English"), plain(texts.english)) << term;
  }
  int status = 0;
  EXPECT_EQ(SpokenText(file, "ABSENT", "Polish", &status), "");
  EXPECT_NE(status, 0) << "a missing term fails the build";
  // The printed text is ignored here; the call overwrites status, so the check below judges this
  // run and not the previous one.
  SpokenText(file, "PLAIN", "German", &status);
  EXPECT_NE(status, 0) << "so does an unknown language";
  fs::remove(file);
}

}  // namespace
}  // namespace kelvorn::content
