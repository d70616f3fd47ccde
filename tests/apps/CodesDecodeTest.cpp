// kelvorn-codes decode: image files in, one line each; a photos.csv folder in,
// the table of what the port and the reference readers read.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "apps/codes/Commands.h"
#include "apps/codes/PhotoSurvey.h"
#include "engine/prefs/TempFolder.h"
#include "engine/render/ImageCodec.h"
#include "platform/qrdecode/QrDraw.h"

using namespace kelvorn::codes;
using engine::testing::TempFolder;

namespace {

// Binary mode keeps line endings as given, which the CRLF case of the photo list relies on. The
// stream is a temporary, closed at the end of the statement, so the file is complete when the test
// reads it.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The extension chooses the encoding: .jpg goes through lossy JPEG, anything else is saved as PNG.
// A failed ASSERT here leaves only this helper, not the test that called it.
void WriteCode(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  auto code = platform::qrdecode::DrawQrCode(text, 6, 4);
  ASSERT_TRUE(code);
  if (path.extension() == ".jpg") {
    auto bytes = engine::EncodeJpeg(*code, 90);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } else {
    ASSERT_TRUE(engine::SavePng(*code, path.string()));
  }
}

// A proper picture with no code in it, to tell "read, nothing found" from "could not be read".
void WriteBlank(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  engine::Texture t(120, 80);
  t.Fill(engine::Color::White());
  ASSERT_TRUE(engine::SavePng(t, path.string()));
}

}  // namespace

// Expects a line per file in the order given, as path, text and milliseconds with a tab between.
// The run covers a lossless code, a lossy one whose text holds a newline and a tab, a blank
// picture and a file that is no picture.
TEST(CodesDecode, PrintsFileTextAndMillisecondsPerImage) {
  TempFolder dir;
  WriteCode(dir / "seal.png", "Kx7pQ2mZr9TbW4nL");
  WriteCode(dir / "two lines.jpg", "line one\nline\ttwo");
  WriteBlank(dir / "blank.png");
  WriteFile(dir / "notes.png", "not a picture");
  std::ostringstream out, err;
  const int code = DecodeCommand({(dir / "seal.png").string(), (dir / "two lines.jpg").string(),
                                  (dir / "blank.png").string(), (dir / "notes.png").string()},
                                 out, err);
  EXPECT_EQ(code, 1) << "a file that is no picture fails the run";
  std::istringstream lines(out.str());
  std::string line;
  // timed is false for a file that could not be opened as a picture, whose time column must be a
  // dash.
  struct Want {
    std::string file, text;
    bool timed;
  } wants[] = {
      {"seal.png", "Kx7pQ2mZr9TbW4nL", true},
      {"two lines.jpg", "line one\\nline\\ttwo", true},  // one line per file, whatever the code holds
      {"blank.png", "", true},                          // read, nothing in it
      {"notes.png", "", false},                         // not read at all
  };
  for (const auto& w : wants) {
    ASSERT_TRUE(std::getline(lines, line)) << w.file;
    SCOPED_TRACE(line);
    // First and last tab: a raw tab left in the text would fall between them and fail the text
    // comparison. They are equal when the line has one tab or none, which the ASSERT catches
    // before the substrings are cut.
    const auto tab1 = line.find('\t'), tab2 = line.rfind('\t');
    ASSERT_NE(tab1, tab2);
    EXPECT_EQ(line.substr(0, tab1), (dir / w.file).string());
    EXPECT_EQ(line.substr(tab1 + 1, tab2 - tab1 - 1), w.text);
    const std::string ms = line.substr(tab2 + 1);
    if (w.timed)
      EXPECT_GE(std::stod(ms), 0.0);
    else
      EXPECT_EQ(ms, "-");
  }
  // A line break left unescaped in a text would have shown up as an extra line.
  EXPECT_FALSE(std::getline(lines, line)) << line;
}

// No arguments, an unknown option, two folders after --photos, and an option where the folder
// belongs. Usage errors exit with 2, apart from the 1 of a run that fails on its files.
TEST(CodesDecode, BadUsageExitsTwo) {
  for (const Args& args : {Args{}, Args{"--fast", "a.png"}, Args{"--photos", "a", "b"}, Args{"--photos", "--all"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(DecodeCommand(args, out, err), 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(err.str().find("usage: kelvorn-codes decode"), std::string::npos);
  }
}

// Two readable codes of one kind and a blank picture of another, listed as holding one code that
// no reader can find. The table should then show 2 of 2, 0 of 1, and 2 of 3 in total, which is
// 66.7%.
TEST(CodesDecode, PhotoFolderGivesTheTablePerKind) {
  TempFolder dir;
  WriteCode(dir / "nominal/a.jpg", "Kx7pQ2mZr9TbW4nL");
  WriteCode(dir / "nominal/b.png", "Ab3dEf5gHi7jKl9M");
  WriteBlank(dir / "glare/c.png");
  WriteFile(dir / "photos.csv", "file,category,codes\nnominal/a.jpg,nominal,1\nnominal/b.png,nominal,1\n"
                                "glare/c.png,glare,1\n");
  std::ostringstream out, err;
  ASSERT_EQ(DecodeCommand({"--photos", dir.Path().string(), "--each"}, out, err), 0) << err.str();
  const std::string s = out.str();
  SCOPED_TRACE(s);
  // File and kind, then three text columns, one per reader, then the verdict. The blank picture's
  // line has four tabs in a row, which is three empty texts, and a dash for its verdict.
  EXPECT_NE(s.find("nominal/a.jpg\tnominal\tKx7pQ2mZr9TbW4nL\tKx7pQ2mZr9TbW4nL\tKx7pQ2mZr9TbW4nL\tagrees\t"),
            std::string::npos);
  EXPECT_NE(s.find("glare/c.png\tglare\t\t\t\t-\t"), std::string::npos);
  // The leading newline ties the match to the start of a line, so the per-picture lines beginning
  // with nominal/ cannot satisfy it. The spaces are part of the expected column layout.
  EXPECT_NE(s.find("\nnominal             2   100.0%   100.0%   100.0%"), std::string::npos);
  EXPECT_NE(s.find("\nglare               1     0.0%     0.0%     0.0%"), std::string::npos);
  EXPECT_NE(s.find("\ntotal               3    66.7%    66.7%    66.7%"), std::string::npos);
  EXPECT_NE(s.find("false texts: 0 "), std::string::npos);
  // Only the label is checked, since the times differ from run to run.
  EXPECT_NE(s.find("time: port "), std::string::npos);
}

// The arguments are well formed, so this exits with 1 and not with the 2 of bad usage.
TEST(CodesDecode, AMissingPhotoFolderIsSaid) {
  TempFolder dir;
  std::ostringstream out, err;
  EXPECT_EQ(DecodeCommand({"--photos", (dir / "absent").string()}, out, err), 1);
  EXPECT_NE(err.str().find("no photo folder at " + (dir / "absent").string()), std::string::npos);
}

TEST(PhotoSurvey, TheListIsCheckedWhole) {
  struct Case {
    const char* csv;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"file,category,codes\na.jpg,nominal,2\r\n\nb/c.jpg,glare,0\n", nullptr},  // CRLF and blank lines pass
      {"name,kind\na.jpg,nominal,1\n", "photos.csv:1: the first line must be"},
      {"file,category,codes\na.jpg,nominal\n", "photos.csv:2: a line holds file,category,codes"},
      {"file,category,codes\n../x.jpg,nominal,1\n", "photos.csv:2: the file must be a relative path"},
      {"file,category,codes\n/etc/x.jpg,nominal,1\n", "photos.csv:2: the file must be a relative path"},
      {"file,category,codes\na.jpg,,1\n", "photos.csv:2: the category is empty"},
      {"file,category,codes\na.jpg,nominal,-1\n", "photos.csv:2: codes takes a whole number"},
      {"file,category,codes\na.jpg,nominal,1001\n", "photos.csv:2: codes takes a whole number"},
      {"file,category,codes\na.jpg,nominal,99999999999\n", "photos.csv:2: codes takes a whole number"},
      {"", "photos.csv: empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    TempFolder dir;
    WriteFile(dir / "photos.csv", c.csv);
    if (!c.error) {
      // Exactly two entries show that the blank line made none, and a count of 2 that the carriage
      // return after it did no harm.
      const auto photos = ReadPhotoList(dir.Path().string());
      ASSERT_EQ(photos.size(), 2u);
      EXPECT_EQ(photos[1].file, "b/c.jpg");
      EXPECT_EQ(photos[1].kind, "glare");
      EXPECT_EQ(photos[0].codes, 2);
      continue;
    }
    try {
      ReadPhotoList(dir.Path().string());
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

// One reader with the same text is enough for agreement, even if it also read others. SameBytes is
// for a text that differs only because the reader took its bytes for another character set.
TEST(PhotoSurvey, APortTextIsCheckedAgainstBothReaders) {
  using V = std::vector<std::string>;
  // What a reader that took UTF-8 bytes for ISO-8859-1 returns.
  auto asLatin1 = [](const std::string& utf8) {
    std::string out;
    // Each byte is treated as a character of its own and encoded again as UTF-8. The two bytes c3
    // b3 of "ó" become c3 83 c2 b3; bytes below 0x80 stay as they are.
    for (unsigned char c : utf8) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
      }
    }
    return out;
  };
  struct Case {
    const char* what;
    std::optional<std::string> port;
    V zxing, zbar;
    Check want;
  } cases[] = {
      {"nothing read", std::nullopt, {"A"}, {}, Check::NotRead},
      {"zxing read the same", "A", {"B", "A"}, {}, Check::Agrees},
      {"only zbar read it, the same", "A", {}, {"A"}, Check::Agrees},
      {"another text than both", "C", {"A"}, {"B"}, Check::Disagrees},
      {"no reference read anything", "A", {}, {}, Check::Unchecked},
      {"zbar guessed another character set for the same bytes", "Żółw", {}, {asLatin1("Żółw")}, Check::SameBytes},
      {"one letter differs, in any character set", "Żółw", {}, {asLatin1("Żółt")}, Check::Disagrees},
  };
  // The last two cases differ in one plain letter, so a check that put every mismatch down to
  // character sets would fail here.
  for (const auto& c : cases) EXPECT_EQ(CheckText(c.port, c.zxing, c.zbar), c.want) << c.what;
}
