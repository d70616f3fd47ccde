// kelvorn-card-video: a short camera video of one printed code card on a
// table, as a .y4m file, the picture the virtual camera shows. A browser
// started with a fake camera plays it as the phone's camera, so the page's
// tests scan a real code through the real camera path.
//
//   kelvorn-card-video CODE_NAME OUT.y4m [frames]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game/qr/QrNames.h"
#include "platform/camera/VirtualCameraFeed.h"

namespace {

std::uint8_t Clamp(double v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: kelvorn-card-video CODE_NAME OUT.y4m [frames]\n";
    return 2;
  }
  const std::string name = argv[1];
  const kelvorn::QrCode* code = nullptr;
  for (const auto& c : kelvorn::QrNames::AllCodes())
    if (c.name == name) code = &c;
  if (!code) {
    std::cerr << "kelvorn-card-video: no printed code is named " << name << "\n";
    return 2;
  }
  const int frames = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 300) : 10;
  constexpr int W = 1280, H = 720;

  // Captioned as a printed card is: the start and end words, or the code's name.
  const std::string caption = code->animal == kelvorn::Animal::BlueWhale ? "START"
                              : code->animal == kelvorn::Animal::BlueWhaleWithMom ? "FINISH" : std::string(code->name);
  auto card = platform::camera::DrawCodeCard(code->content, caption);
  engine::Texture picture(W, H);
  platform::camera::CardSettings settings;
  settings.rotation = 8;  // held by a hand, not squared up to the camera
  settings.noise = 0.01f;
  std::ofstream out(argv[2], std::ios::binary);
  out << "YUV4MPEG2 W" << W << " H" << H << " F10:1 Ip A1:1 C420jpeg\n";
  std::vector<std::uint8_t> y(W * H), u(W * H / 4), v(W * H / 4);
  for (int f = 0; f < frames; ++f) {
    settings.seed = static_cast<std::uint32_t>(f + 1);  // the sensor's noise moves, the card does not
    platform::camera::DrawTableScene(picture, W, H, card.get(), settings);
    // Full-range BT.601, rows top first as the file wants them.
    for (int row = 0; row < H; ++row) {
      const std::uint8_t* src = picture.data() + static_cast<std::size_t>(H - 1 - row) * W * 4;
      for (int x = 0; x < W; ++x) {
        const double r = src[x * 4], g = src[x * 4 + 1], b = src[x * 4 + 2];
        y[row * W + x] = Clamp(0.299 * r + 0.587 * g + 0.114 * b);
        if (row % 2 == 0 && x % 2 == 0) {
          u[(row / 2) * (W / 2) + x / 2] = Clamp(128 - 0.168736 * r - 0.331264 * g + 0.5 * b);
          v[(row / 2) * (W / 2) + x / 2] = Clamp(128 + 0.5 * r - 0.418688 * g - 0.081312 * b);
        }
      }
    }
    out << "FRAME\n";
    out.write(reinterpret_cast<const char*>(y.data()), static_cast<std::streamsize>(y.size()));
    out.write(reinterpret_cast<const char*>(u.data()), static_cast<std::streamsize>(u.size()));
    out.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
  }
  if (!out) {
    std::cerr << "kelvorn-card-video: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
