/*
 * Measures the port against the two reference readers on a list of photos. SurveyPhoto loads one
 * picture, runs the three readers on it and lets CheckText judge the port's text. Summarise adds
 * the outcomes up per kind, and the print functions write tab-separated rows and the final table.
 * PrintSummary relies on the total being the last row, as Summarise leaves it.
 */
#include "apps/codes/PhotoSurvey.h"

#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "apps/codes/ReferenceReaders.h"
#include "engine/render/ImageCodec.h"

namespace kelvorn::codes {
namespace {

// text from one character set to another; nothing when it does not convert.
std::optional<std::string> Convert(const std::string& text, const char* from, const char* to) {
  // iconv_open takes the target set first, the reverse of this function's parameters.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // iconv wants a writable input pointer, hence the copy. The output gets four bytes per input
  // byte and 16 spare, so 3 bytes get 28. Running out of room would count as not converting.
  std::string in = text, out(text.size() * 4 + 16, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
  iconv_close(cd);
  if (!ok) return std::nullopt;
  // ol is the room left over, so the difference is what iconv wrote.
  out.resize(out.size() - ol);
  return out;
}

// Whether a and b are one code's bytes, each reader having guessed its own
// character set for them.
bool SameBytes(const std::string& a, const std::string& b) {
  // Encoding a back into a set gives the bytes a reader would have started from; decoding those
  // under another set gives what the other reader may have seen. For example "é" in UTF-8 is C3
  // A9, and the same two bytes read as ISO-8859-1 are "Ã©".
  static const char* const kSets[] = {"UTF-8", "SHIFT_JIS", "ISO-8859-1", "GB18030"};
  for (const char* readAs : kSets) {
    const auto bytes = Convert(a, "UTF-8", readAs);
    // The text has characters this set lacks, so it cannot have been read under it.
    if (!bytes) continue;
    for (const char* otherAs : kSets)
      if (otherAs != readAs)
        if (const auto other = Convert(*bytes, otherAs, "UTF-8"); other && *other == b) return true;
  }
  return false;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

// The order of the tests decides the result: without a port text it is NotRead whatever the others
// found, and without any reference text it is Unchecked. Only then are texts compared, exact
// matches first, so the costlier conversions run just for texts that differ.
Check CheckText(const std::optional<std::string>& port, const std::vector<std::string>& zxing,
                const std::vector<std::string>& zbar) {
  if (!port) return Check::NotRead;
  if (zxing.empty() && zbar.empty()) return Check::Unchecked;
  const bool known = std::find(zxing.begin(), zxing.end(), *port) != zxing.end() ||
                     std::find(zbar.begin(), zbar.end(), *port) != zbar.end();
  if (known) return Check::Agrees;
  for (const auto* texts : {&zxing, &zbar})
    for (const auto& t : *texts)
      if (SameBytes(*port, t)) return Check::SameBytes;
  return Check::Disagrees;
}

std::optional<PhotoPicture> LoadPhoto(const std::string& path) {
  auto texture = engine::LoadImageFile(path);
  if (!texture) return std::nullopt;
  // Both forms come from one texture: ToRgba keeps its row order, ToGrey turns the rows over.
  return PhotoPicture{texture->width(), texture->height(), ToRgba(*texture), ToGrey(*texture)};
}

std::string DefaultPhotoDir() {
  // lexically_normal folds the ".." without looking at the disk, so a source folder /work/repo
  // gives /work/shared/qr-photos whether or not that exists.
  return (std::filesystem::path(KELVORN_SOURCE_DIR) / ".." / "shared" / "qr-photos").lexically_normal().string();
}

PhotoOutcome SurveyPhoto(const std::string& dir, const Photo& photo, const platform::qrdecode::QrDecoder& port) {
  PhotoOutcome o{photo};
  const auto picture = LoadPhoto((std::filesystem::path(dir) / photo.file).string());
  // The outcome keeps its defaults: not loaded, NotRead, zero times. It still counts as a photo in
  // the summary.
  if (!picture) return o;
  o.loaded = true;
  const auto& grey = picture->grey;
  using Clock = std::chrono::steady_clock;
  // Loading and converting are done by now, so neither time includes them. ZBar runs after the
  // last clock reading and is not timed.
  auto t0 = Clock::now();
  o.port = port.Decode(picture->rgba.data(), picture->width, picture->height, platform::qrdecode::RowOrder::BottomFirst);
  auto t1 = Clock::now();
  o.zxing = ReadWithPlainZxing(grey);
  auto t2 = Clock::now();
  o.portMs = Ms(t1 - t0);
  o.zxingMs = Ms(t2 - t1);
  o.zbar = ReadWithZbar(grey);
  o.check = CheckText(o.port, o.zxing, o.zbar);
  return o;
}

std::vector<KindSummary> Summarise(const std::vector<PhotoOutcome>& outcomes) {
  std::vector<KindSummary> rows;
  KindSummary total{"total"};
  for (const auto& o : outcomes) {
    auto it = std::find_if(rows.begin(), rows.end(), [&](const KindSummary& r) { return r.kind == o.photo.kind; });
    // insert may move the rows, so the iterator is taken from its result.
    if (it == rows.end()) it = rows.insert(rows.end(), KindSummary{o.photo.kind});
    // Each outcome goes into its kind's row and the total alike, so the total is the sum of the
    // rows above it.
    for (KindSummary* r : {&*it, &total}) {
      ++r->photos;
      r->unloaded += !o.loaded;
      r->port += o.port.has_value();
      // Counts photos with at least one text, not texts: a photo with three codes read adds 1.
      r->zxing += !o.zxing.empty();
      r->zbar += !o.zbar.empty();
      r->disagreements += o.check == Check::Disagrees;
      r->unchecked += o.check == Check::Unchecked;
      r->sameBytes += o.check == Check::SameBytes;
      r->portMs += o.portMs;
      r->zxingMs += o.zxingMs;
    }
  }
  // Added even when there are no outcomes, so the result is never empty and back() is the total.
  rows.push_back(total);
  return rows;
}

void PrintSummary(std::ostream& out, const std::vector<KindSummary>& rows) {
  char line[256];
  // 3 of 8 gives 37.5; no photos gives 0 instead of a division by zero.
  auto pct = [](int n, int of) { return of ? 100.0 * n / of : 0.0; };
  std::snprintf(line, sizeof line, "%-14s %6s %8s %8s %8s %10s %10s\n", "kind", "photos", "port", "zxing", "zbar",
                "port ms", "zxing ms");
  out << line;
  for (const auto& r : rows) {
    if (r.kind == "total") out << std::string(70, '-') << '\n';
    std::snprintf(line, sizeof line, "%-14s %6d %7.1f%% %7.1f%% %7.1f%% %10.0f %10.0f\n", r.kind.c_str(), r.photos,
                  pct(r.port, r.photos), pct(r.zxing, r.photos), pct(r.zbar, r.photos), r.portMs, r.zxingMs);
    out << line;
  }
  const auto& t = rows.back();
  std::snprintf(line, sizeof line, "read: port %d of %d photos (%.1f%%), plain zxing %d (%.1f%%), zbar %d (%.1f%%)\n",
                t.port, t.photos, pct(t.port, t.photos), t.zxing, pct(t.zxing, t.photos), t.zbar, pct(t.zbar, t.photos));
  out << line;
  // The factor is port time over zxing time: 300 ms against 200 ms prints 1.50x, so above 1 the
  // port was slower.
  std::snprintf(line, sizeof line, "time: port %.0f ms, plain zxing %.0f ms (%.2fx)\n", t.portMs, t.zxingMs,
                t.zxingMs > 0 ? t.portMs / t.zxingMs : 0.0);
  out << line;
  out << "false texts: " << t.disagreements << " (port texts that neither zxing nor zbar read of the same photo; "
      << t.sameBytes << " more the same bytes in another character set, " << t.unchecked
      << " read by the port alone)\n";
  if (t.unloaded) out << "unreadable files: " << t.unloaded << '\n';
}

std::string OneLine(const std::string& text) {
  std::string s;
  // Taken as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and fall under the
  // control-character test; they pass unchanged.
  for (unsigned char c : text) {
    // Doubling the backslash keeps the result unambiguous: a line feed prints as \n, a backslash
    // followed by n as \\n.
    if (c == '\\')
      s += "\\\\";
    else if (c == '\n')
      s += "\\n";
    else if (c == '\t')
      s += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      s += hex;
    } else
      s += static_cast<char>(c);
  }
  return s;
}

void PrintOutcome(std::ostream& out, const PhotoOutcome& o) {
  // Indexed by the value of Check, so the order must follow the enum.
  static const char* const kChecks[] = {"-", "agrees", "same bytes", "unchecked", "DISAGREES"};
  auto list = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& t : v) s += (s.empty() ? "" : " | ") + OneLine(t);
    return s;
  };
  char ms[64];
  std::snprintf(ms, sizeof ms, "%.1f\t%.1f", o.portMs, o.zxingMs);
  // UNREADABLE takes the place of the port's text, which is empty for a photo that did not load.
  out << o.photo.file << '\t' << o.photo.kind << '\t' << (o.loaded ? "" : "UNREADABLE")
      << (o.port ? OneLine(*o.port) : "") << '\t' << list(o.zxing) << '\t' << list(o.zbar) << '\t'
      << kChecks[static_cast<int>(o.check)] << '\t' << ms << '\n';
}

}  // namespace kelvorn::codes
