/*
 * Serves pictures set by code through the normal feed path. Setting a frame stores a copy and
 * marks it fresh, a successful start marks a stored one fresh again, and the next pull copies it
 * into the live texture once. Reads are logged as asked, before clamping.
 */
#include "platform/camera/SyntheticFeed.h"

#include <algorithm>

namespace platform::camera {

void SyntheticFeed::SetFrame(int width, int height, engine::Color fill) {
  _frame.emplace(width, height);
  _frame->Fill(fill);
  _fresh = true;
}

void SyntheticFeed::SetFrame(const engine::Texture& picture) {
  _frame.emplace(picture.width(), picture.height());
  _frame->ReadPixels(picture, 0, 0, picture.width(), picture.height(), 0, 0);
  _fresh = true;
}

std::vector<engine::Color> SyntheticFeed::GetPixels(int x, int y, int w, int h) const {
  reads.push_back({x, y, w, h});
  if (!readColor) return FrameFeed::GetPixels(x, y, w, h);
  // Clamping both corners trims a rectangle that sticks out: x -4 and w 10 leave columns 0 to 5,
  // and one fully outside gives an empty result.
  int x0 = std::clamp(x, 0, width()), y0 = std::clamp(y, 0, height());
  int x1 = std::clamp(x + w, 0, width()), y1 = std::clamp(y + h, 0, height());
  std::vector<engine::Color> out;
  out.reserve(static_cast<std::size_t>(std::max(0, x1 - x0)) * std::max(0, y1 - y0));
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) out.push_back(readColor(xx, yy));
  return out;
}

std::optional<std::size_t> SyntheticFeed::GetPixelBytes(int x, int y, int w, int h,
                                                        std::span<std::uint8_t> out) const {
  if (readColor) return std::nullopt;  // the colour read that follows is the one recorded
  reads.push_back({x, y, w, h});
  return FrameFeed::GetPixelBytes(x, y, w, h, out);
}

bool SyntheticFeed::StartSource() {
  if (failStart) {
    SetError("Synthetic camera: start refused");
    return false;
  }
  ++startCount;
  // With no frame set this stays false, so a pull does not reach into an empty _frame.
  _fresh = _frame.has_value();
  return true;
}

bool SyntheticFeed::PullFrame(engine::Texture& texture) {
  if (!_fresh) return false;
  _fresh = false;
  if (texture.width() != _frame->width() || texture.height() != _frame->height() ||
      texture.format() != engine::TextureFormat::RGBA8)
    texture.Reformat(_frame->width(), _frame->height(), engine::TextureFormat::RGBA8);
  std::copy_n(_frame->data(), _frame->byteSize(), texture.data());
  return true;
}

}  // namespace platform::camera
