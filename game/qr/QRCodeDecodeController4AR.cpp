#include "game/qr/QRCodeDecodeController4AR.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>

#include "engine/core/Runtime.h"
#include "game/screens/Log.h"

namespace kelvorn {
namespace {
constexpr platform::qrdecode::DecoderOptions kReaderOptions{.tryRotate = true, .tryInverted = true};
}  // namespace

/* ---- the event ---- */

namespace {
struct Spin {
  std::atomic_flag& flag;
  explicit Spin(std::atomic_flag& f) : flag(f) {
    while (flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Spin() { flag.clear(std::memory_order_release); }
};
}  // namespace

QRScanFinishedEvent::ListPtr QRScanFinishedEvent::Load() const {
  Spin spin(_busy);
  return _listeners;
}

bool QRScanFinishedEvent::CompareAndSwap(const ListPtr& expected, ListPtr desired) {
  ListPtr old;  // released after the flag, so no destructor runs under it
  Spin spin(_busy);
  if (_listeners != expected) return false;
  old = std::exchange(_listeners, std::move(desired));
  return true;
}

engine::ListenerToken QRScanFinishedEvent::AddListener(QRScanFinished fn) {
  const engine::ListenerToken token = _nextToken.fetch_add(1, std::memory_order_relaxed) + 1;
  auto entry = std::make_shared<const QRScanFinished>(std::move(fn));
  for (;;) {
    const ListPtr current = Load();
    auto next = std::make_shared<List>(*current);
    next->push_back({token, entry});
    if (CompareAndSwap(current, std::move(next))) return token;
  }
}

bool QRScanFinishedEvent::RemoveListener(engine::ListenerToken token) {
  for (;;) {
    const ListPtr current = Load();
    auto next = std::make_shared<List>(*current);
    if (std::erase_if(*next, [&](const Entry& e) { return e.token == token; }) == 0) return false;
    if (CompareAndSwap(current, std::move(next))) return true;
  }
}

void QRScanFinishedEvent::RemoveAllListeners() {
  for (;;) {
    const ListPtr current = Load();
    if (CompareAndSwap(current, std::make_shared<const List>())) return;
  }
}

std::size_t QRScanFinishedEvent::ListenerCount() const { return Load()->size(); }

void QRScanFinishedEvent::Invoke(const std::string& text) const {
  const ListPtr snapshot = Load();
  for (const Entry& e : *snapshot) {
    try {
      (*e.fn)(text);
    } catch (const std::exception& ex) {
      Log::logError(std::string("Exception in event listener: ") + ex.what());
    } catch (...) {
      Log::logError("Exception in event listener: unknown");
    }
  }
}

/* ---- the decoder ---- */

std::string QRCodeDecodeController4AR::dataText() const {
  // Only the running decode writes the text, and only before it sets the
  // flag; reading after the flag is seen never overlaps that write.
  return decoding() ? _result->dataText : std::string();
}

void QRCodeDecodeController4AR::Start() {
  barReader = platform::qrdecode::CreateDecoder(kReaderOptions);
  if (!e_DeviceController) {
    e_DeviceController = runtime().FindObjectOfType<ARCamera4QRCode>();
    if (!e_DeviceController)
      Log::logError("the Device Controller is not exsit,Please Drag DeviceCamera from project to Hierarchy");
  }
}

void QRCodeDecodeController4AR::Update() {
  ARCamera4QRCode* bridge = e_DeviceController.get();
  if (!bridge) {
    ++framerate;
    return;
  }
  Pass(*bridge);
  // Whatever the pass did, its texture goes: it was read already if it was sampled.
  if (ARCamera4QRCode* still = e_DeviceController.get()) still->DestroyTexture();
}

void QRCodeDecodeController4AR::Pass(ARCamera4QRCode& bridge) {
  const int n = framerate++;
  if (n % SampleEveryFrames != 0) return;

  // As with the device camera: read once, before sampling, so a decode
  // started in this pass is announced at a later pass.
  const QrJobState job = ReadQrJobState(*_result);
  if (bridge.isPlaying && job.idle && !job.ready) Sample(bridge);

  // Announce once; a listener that calls Reset() leaves both flags clear.
  if (job.ready && decoding()) {
    if (!tempDecodeing) onQRScanFinished.Invoke(_result->dataText);
    tempDecodeing = decoding();
  }
}

void QRCodeDecodeController4AR::Sample(ARCamera4QRCode& bridge) {
  W = bridge.Width();
  H = bridge.Height();
  const int side = QrBlockSide(W, H, blockWidth, isInit, MinimumSide);
  if (side == 0) return;
  if (!targetColorARR)
    targetColorARR = std::make_shared<std::vector<Color32>>(static_cast<std::size_t>(blockWidth) * blockWidth);
  // The texture's bytes go straight into the block; no float colour is made.
  const std::span<Color32> block(targetColorARR->data(), static_cast<std::size_t>(side) * side);
  if (bridge.GetPixelBytes((W - side) >> 1, (H - side) >> 1, side, side, AsBytes(block)) != block.size()) return;
  MakeOpaque(block);
  if (!barReader) return;

  ++_sampled;
  // decoding was clear when this decode began and only StopWork sets it
  // meanwhile, so an error leaves it as it is: clearing it would undo a stop.
  StartQrBlockDecode(runtime(), _result, targetColorARR, barReader, side, QrDecodeErrors::LogDecodeError);
}

void QRCodeDecodeController4AR::Reset() {
  _result->decoding.store(false, std::memory_order_release);
  tempDecodeing = false;
}

void QRCodeDecodeController4AR::StartWork() {
  if (ARCamera4QRCode* bridge = e_DeviceController.get()) bridge->StartWork();
  Reset();
}

void QRCodeDecodeController4AR::StopWork() {
  _result->decoding.store(true, std::memory_order_release);
  tempDecodeing = true;
  if (ARCamera4QRCode* bridge = e_DeviceController.get()) {
    bridge->StopWork();
    bridge->KillCam();
  }
}

std::string QRCodeDecodeController4AR::DecodeByStaticPic(const engine::TexturePtr& texture) {
  return CustomQRCodeDecodeController::DecodeByStaticPic(texture);
}

}  // namespace kelvorn
