/*
 * Plays a picture, or a folder's pictures in a loop, as a camera. Opening and starting both list
 * the files afresh; a pull then picks the next usable file that is due, decodes it and shrinks it
 * into the live texture. The failure flags share their index with the file list, and their count
 * must agree with them, so a changed list has to reset both.
 */
#include "platform/camera/FileFeed.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/core/Runtime.h"
#include "engine/render/ImageCodec.h"

namespace platform::camera {
namespace {

bool IsPicture(const std::filesystem::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// Area average into RGBA8 with the longer side at most maxSide; rows keep
// their order (bottom first). Pictures that fit are copied as they are.
void FitInto(const engine::Texture& picture, int maxSide, engine::Texture& out) {
  const int w = picture.width(), h = picture.height();
  // A 3840 x 2160 picture with maxSide 1920 gets scale 0.5 and becomes 1920 x 1080. Below, the
  // lower bound of 1 keeps a very thin picture from losing its short side.
  const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(w, h));
  const int dw = std::max(1, static_cast<int>(w * scale)), dh = std::max(1, static_cast<int>(h * scale));
  if (out.width() != dw || out.height() != dh || out.format() != engine::TextureFormat::RGBA8)
    out.Reformat(dw, dh, engine::TextureFormat::RGBA8);
  if (dw == w && dh == h) {
    out.ReadPixels(picture, 0, 0, w, h, 0, 0);
    return;
  }
  const int channels = picture.channels();
  const std::uint8_t* src = picture.data();
  std::uint8_t* dst = out.data();
  for (int y = 0; y < dh; ++y) {
    // Source rows y0 to y1 - 1 feed output row y, without gaps or overlap: 5 rows into 2 give 0-1
    // and 2-4. The 64-bit product cannot overflow as an int could.
    const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * h / dh);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * h / dh));
    for (int x = 0; x < dw; ++x) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * w / dw);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * w / dw));
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* p = src + (static_cast<std::size_t>(sy) * w + x0) * channels;
        for (int sx = x0; sx < x1; ++sx, p += channels) {
          for (int c = 0; c < channels; ++c) sum[c] += p[c];
          // No alpha in the source: 255 per texel makes the average opaque.
          if (channels == 3) sum[3] += 255;
        }
      }
      const std::uint64_t n = static_cast<std::uint64_t>(y1 - y0) * (x1 - x0);
      std::uint8_t* q = dst + (static_cast<std::size_t>(y) * dw + x) * 4;
      for (int c = 0; c < 4; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
}

}  // namespace

FileFeed::FileFeed(std::string path, double secondsPerFrame, engine::ImageLimits limits, int maxSide)
    : _path(std::move(path)),
      _secondsPerFrame(secondsPerFrame > 0 ? secondsPerFrame : 1.0 / 30),
      _limits(limits),
      _maxSide(std::max(16, maxSide)) {}

bool FileFeed::Scan() {
  namespace fs = std::filesystem;
  _frames.clear();
  std::error_code ec;
  if (fs::is_directory(_path, ec)) {
    for (const auto& e : fs::directory_iterator(_path, ec))
      if (e.is_regular_file(ec) && IsPicture(e.path())) _frames.push_back(e.path().string());
    // Directory order is unspecified. Sorting goes by character, so 10.png plays before 2.png
    // unless the numbers are zero-padded.
    std::sort(_frames.begin(), _frames.end());
    _still = false;
    if (_frames.empty()) {
      SetError("Camera file feed: no PNG or JPEG pictures in folder " + _path);
      return false;
    }
    return true;
  }
  if (!fs::is_regular_file(_path, ec)) {
    SetError("Camera file feed: no such picture or folder: " + _path);
    return false;
  }
  _frames.push_back(_path);
  _still = true;
  return true;
}

void FileFeed::ForgetUnusable() {
  _unusable.assign(_frames.size(), false);
  _unusableCount = 0;
}

bool FileFeed::OpenSource() {
  if (!Scan()) return false;
  ForgetUnusable();
  return true;
}

bool FileFeed::StartSource() {
  // A restart keeps what failed: the same file would fail the same way.
  std::vector<std::string> before = _frames;
  if (!Scan()) return false;
  if (_frames != before || _unusable.size() != _frames.size()) ForgetUnusable();
  _next = 0;
  _delivered = false;
  _nextTime = 0;
  return true;
}

bool FileFeed::PullFrame(engine::Texture& texture) {
  if (_still && _delivered) return false;
  auto* rt = engine::Runtime::CurrentOrNull();
  const double now = rt ? rt->time().unscaledTime : 0;
  if (_delivered && rt && now < _nextTime) return false;
  // Until a picture has been delivered the schedule is pinned to the present, so a late first pull
  // leaves no backlog.
  if (!_delivered) _nextTime = now;

  // Must come before the search below, which would not end with every flag set. An empty list also
  // stops here, as 0 == 0.
  if (_unusableCount == _frames.size()) return false;  // said so once already
  while (_unusable[_next]) _next = (_next + 1) % _frames.size();
  const std::size_t index = _next;
  _next = (_next + 1) % _frames.size();
  // Counts from the due time, not from now, to hold the average rate: with a period of 0.1, a
  // frame due at 10.0 but pulled at 10.03 puts the next at 10.1. After a stall, overdue frames
  // come one per pull.
  _nextTime += _secondsPerFrame;
  auto picture = engine::LoadImageFile(_frames[index], _limits);  // logs why it failed
  if (!picture) {
    _unusable[index] = true;
    ++_unusableCount;
    SetError("Camera file feed: picture " + _frames[index] + " cannot be used" +
             (_unusableCount == _frames.size() ? "; no picture left to show" : "; it is skipped"));
    return false;
  }
  FitInto(*picture, _maxSide, texture);
  _delivered = true;
  return true;
}

}  // namespace platform::camera
