#include "game/qr/CustomQRCodeDecodeController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace kelvorn {
namespace {

constexpr platform::qrdecode::DecoderOptions kReaderOptions{.tryRotate = true, .tryInverted = true};

}  // namespace

std::string CustomQRCodeDecodeController::dataText() const {
  // Only the running decode writes the text, and only before it sets the
  // flag; reading after the flag is seen never overlaps that write.
  return decoding() ? _result->dataText : std::string();
}

void CustomQRCodeDecodeController::Start() {
  barReader = platform::qrdecode::CreateDecoder(kReaderOptions);
  if (!e_DeviceController) {
    e_DeviceController = runtime().FindObjectOfType<CustomDeviceCameraController>();
    if (!e_DeviceController)
      engine::LogError("the Device Controller is not exsit,Please Drag DeviceCamera from project to Hierarchy");
  }
}

void CustomQRCodeDecodeController::Update() {
  const int n = framerate++;
  if (n % SampleEveryFrames != 0) return;
  CustomDeviceCameraController* camera = e_DeviceController.get();
  if (!camera) return;

  // Read once, before sampling: a decode started in this pass is announced at
  // a later pass however fast the worker is.
  const QrJobState job = ReadQrJobState(*_result);
  if (camera->isPlaying() && job.idle && !job.ready) Sample(*camera->dWebCam());

  // Announce once; a listener that calls Reset() leaves both flags clear.
  if (job.ready && decoding()) {
    if (!tempDecodeing) onQRScanFinished.Invoke(_result->dataText);
    tempDecodeing = decoding();
  }
}

void CustomQRCodeDecodeController::Sample(platform::camera::CameraFeed& feed) {
  W = feed.width();
  H = feed.height();
  const int side = QrBlockSide(W, H, blockWidth, isInit, MinimumSide);
  if (side == 0) return;
  if (!targetColorARR)
    targetColorARR = std::make_shared<std::vector<Color32>>(static_cast<std::size_t>(blockWidth) * blockWidth);
  const int x = (W - side) >> 1, y = (H - side) >> 1;
  const std::size_t count = static_cast<std::size_t>(side) * side;
  const std::span<Color32> block(targetColorARR->data(), count);
  // The picture's bytes go straight into the block; only a feed that has
  // nothing but colours takes the float read and its conversion.
  if (auto read = feed.GetPixelBytes(x, y, side, side, AsBytes(block))) {
    if (*read != count) return;  // the feed clamped the read
    MakeOpaque(block);
  } else {
    feed.GetPixelsInto(x, y, side, side, orginalc);
    if (orginalc.size() != count) return;
    ToColor32(orginalc, block.data());
  }
  if (!barReader) return;

  StartQrBlockDecode(runtime(), _result, targetColorARR, barReader, side, QrDecodeErrors::ClearDecoding);
}

void CustomQRCodeDecodeController::ToColor32(const std::vector<engine::Color>& in, Color32* out) {
  for (std::size_t i = 0; i < in.size(); ++i) out[i] = {QrChannelByte(in[i].r), QrChannelByte(in[i].g), QrChannelByte(in[i].b), 255};
}

void CustomQRCodeDecodeController::Reset() {
  _result->decoding.store(false, std::memory_order_release);
  tempDecodeing = false;
}

void CustomQRCodeDecodeController::StartWork() {
  if (e_DeviceController) e_DeviceController->StartWork();
  Reset();
}

void CustomQRCodeDecodeController::StopWork() {
  _result->decoding.store(true, std::memory_order_release);
  tempDecodeing = true;
  if (e_DeviceController) e_DeviceController->StopWork();
}

std::string CustomQRCodeDecodeController::DecodeByStaticPic(const engine::TexturePtr& texture) {
  static const std::string failed = "decode failed!";
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return failed;
  engine::Texture rgba(texture->width(), texture->height());
  rgba.ReadPixels(*texture, 0, 0, texture->width(), texture->height(), 0, 0);  // RGB8 becomes opaque RGBA8
  auto reader = platform::qrdecode::CreateDecoder(kReaderOptions);
  if (!reader) return failed;
  try {
    if (auto text = reader->Decode(rgba.data(), rgba.width(), rgba.height(), platform::qrdecode::RowOrder::BottomFirst))
      return *text;
  } catch (...) {
  }
  return failed;
}

}  // namespace kelvorn
