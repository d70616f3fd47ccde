// decode IMAGE...           one line per file: file, text (empty: none), milliseconds
// decode --photos [DIR] [--each]
//                           a photos.csv folder read by the port beside plain
//                           zxing-cpp and ZBar: the table per kind, the total,
//                           both times and the count of false texts (exit 1
//                           when there is one)

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "apps/codes/Commands.h"
#include "apps/codes/PhotoSurvey.h"
#include "apps/codes/ReferenceReaders.h"
#include "engine/render/ImageCodec.h"
#include "platform/qrdecode/QrDecoder.h"

namespace kelvorn::codes {
namespace {

// Decodes the files one after another with a single decoder and prints a line for each. A file
// that cannot be loaded sets the exit code to 1 but does not stop the run. A picture that loads
// but yields no text leaves the code as it was.
int DecodeFiles(const Args& files, std::ostream& out) {
  auto port = platform::qrdecode::CreateDecoder();
  int status = 0;
  for (const auto& file : files) {
    auto texture = engine::LoadImageFile(file);  // says why on the error log
    if (!texture) {
      // Keeps the three columns: an empty text, and "-" where the time would be, which tells this
      // row from a picture without a code.
      out << file << "\t\t-\n";
      status = 1;
      continue;
    }
    // Converted before the clock starts, so the time covers Decode alone.
    const auto rgba = ToRgba(*texture);
    const auto t0 = std::chrono::steady_clock::now();
    const auto text = port->Decode(rgba.data(), texture->width(), texture->height());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    char msText[32];
    std::snprintf(msText, sizeof msText, "%.1f", ms);
    // OneLine escapes tabs and line feeds, so a text cannot break the row it is printed in.
    out << file << '\t' << (text ? OneLine(*text) : "") << '\t' << msText << '\n';
  }
  return status;
}

// Surveys each listed photo, then prints the summary. A list that ReadPhotoList rejects leaves
// here as its exception, before any photo is read.
int DecodePhotos(const std::string& dir, bool each, std::ostream& out, std::ostream& err) {
  if (!std::filesystem::is_directory(dir)) {
    err << "kelvorn-codes decode: no photo folder at " << dir << '\n';
    return 1;
  }
  const auto photos = ReadPhotoList(dir);
  auto port = platform::qrdecode::CreateDecoder();
  std::vector<PhotoOutcome> outcomes;
  outcomes.reserve(photos.size());
  for (const auto& p : photos) {
    outcomes.push_back(SurveyPhoto(dir, p, *port));
    if (each) PrintOutcome(out, outcomes.back());
  }
  out << "photos: " << dir << '\n';
  const auto rows = Summarise(outcomes);
  PrintSummary(out, rows);
  // Summarise puts the total last even for an empty list, so back() is valid here. Photos that did
  // not load give exit code 1 just as false texts do.
  return rows.back().disagreements > 0 || rows.back().unloaded > 0 ? 1 : 0;
}

}  // namespace

// Chooses the mode by the first word alone: "--photos" anywhere later is reported as an unknown
// option.
int DecodeCommand(const Args& args, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "kelvorn-codes decode: " << why << "\nusage: kelvorn-codes decode IMAGE...\n"
        << "       kelvorn-codes decode --photos [DIR] [--each]   (DIR: " << DefaultPhotoDir() << ")\n";
    return 2;
  };
  if (args.empty()) return usage("nothing to decode");
  if (args[0] == "--photos") {
    std::string dir = DefaultPhotoDir();
    bool each = false, dirGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--each")
        each = true;
      else if (!args[i].empty() && args[i][0] == '-')
        return usage("unknown option " + args[i]);
      else if (dirGiven)
        return usage("one photo folder at a time");
      else
        dir = args[i], dirGiven = true;
    }
    return DecodePhotos(dir, each, out, err);
  }
  // Every word is checked before the first file is decoded, so a mistyped option at the end leaves
  // no partial output. A lone "-" passes as a file name.
  for (const auto& a : args)
    if (a.size() > 1 && a[0] == '-') return usage("unknown option " + a);
  return DecodeFiles(args, out);
}

}  // namespace kelvorn::codes
