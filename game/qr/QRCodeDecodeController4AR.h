#pragma once
// Reads QR codes from the AR camera: the device decoder's sampling (every
// 15th frame, the centred square of the picture's shorter side fixed at the
// first usable frame, 8-bit colour, one decode at a time on a worker thread,
// one announcement until Reset()) with the picture taken from an
// ARCamera4QRCode, whose texture it destroys at the end of every pass.
//
// The worker shares only a result block with this component (the text
// written before its flag, release/acquire) and co-owns the pixels and the
// decoder, so a component destroyed during a decode is safe and the late
// result is dropped.
//
// onQRScanFinished may gain or lose listeners on any thread: the list is an
// immutable vector, and a change builds a new one and swaps it in by
// compare-and-swap against the list it started from, retrying when another
// change came first. The shared pointer itself is copied and swapped under a
// spin flag (std::atomic_flag, acquire/release) held for those few
// instructions only, never while a listener runs and never a mutex. That is
// what libstdc++'s std::atomic<std::shared_ptr> does inside, but its lock bit
// is invisible to ThreadSanitizer in GCC 12, which then reports false races.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "game/qr/ARCamera4QRCode.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "platform/qrdecode/QrDecoder.h"

namespace kelvorn {

using QRScanFinished = std::function<void(std::string)>;

// A multicast event whose listener list may change from any thread while it
// is raised on the main thread; a raise calls the listeners present when it began.
class QRScanFinishedEvent {
 public:
  engine::ListenerToken AddListener(QRScanFinished fn);  // any thread
  bool RemoveListener(engine::ListenerToken token);      // any thread; false when not listening
  void RemoveAllListeners();
  bool HasListeners() const { return ListenerCount() > 0; }
  std::size_t ListenerCount() const;
  void Invoke(const std::string& text) const;  // a throwing listener is logged, the others still run

 private:
  struct Entry {
    engine::ListenerToken token;
    std::shared_ptr<const QRScanFinished> fn;
  };
  using List = std::vector<Entry>;
  using ListPtr = std::shared_ptr<const List>;
  ListPtr Load() const;
  bool CompareAndSwap(const ListPtr& expected, ListPtr desired);  // false (nothing changed) when another change came first

  mutable std::atomic_flag _busy;  // guards the next field for a copy or a swap
  ListPtr _listeners = std::make_shared<const List>();
  std::atomic<engine::ListenerToken> _nextToken{0};
};

class QRCodeDecodeController4AR : public engine::Component {
 public:
  // What a decode hands back, shared between this component and its job.
  using DecodeResult = QrDecodeResult;

  QRScanFinishedEvent onQRScanFinished;  // a found text, raised on the main thread

 private:
  std::shared_ptr<DecodeResult> _result = std::make_shared<DecodeResult>();  // decoding, dataText

 public:
  /* STATE (read-only outside; public for tests and the debug dump) */
  bool tempDecodeing = false;                            // the pending text has been announced
  engine::Ref<ARCamera4QRCode> e_DeviceController;       // the bridge sampled; authored or found
  std::shared_ptr<std::vector<Color32>> targetColorARR;  // the block for the decoder, blockWidth^2, allocated once
  int W = 0, H = 0;                                      // the picture's size at the last sampled frame
  int framerate = 0;                                     // frames counted since the first active frame
  int blockWidth = 350;                                  // side of the block; fixed at the first usable frame
  bool isInit = false;                                   // blockWidth has been fixed
  platform::qrdecode::QrDecoderPtr barReader;            // rotation and inverted retry on

  bool decoding() const { return _result->decoding.load(std::memory_order_acquire); }
  std::string dataText() const;  // the last text found; meaningful once decoding() is true
  bool decodeRunning() const { return _result->running.load(std::memory_order_acquire); }
  DecodeResult& result() { return *_result; }  // the block shared with the running decode
  int blocksSampled() const { return _sampled; }  // blocks handed to the decoder

  /* CONTROLS */
  void Reset();      // scanning resumes at the next sampled frame
  void StartWork();  // scanning resumes; camera frames come back only when the bridge is re-activated
  void StopWork();   // no sampling, no announcement; the bridge stops listening to frames
  // Decodes a whole still picture; "decode failed!" when it holds no code.
  static std::string DecodeByStaticPic(const engine::TexturePtr& texture);

  static constexpr int SampleEveryFrames = 15;
  static constexpr int MinimumSide = 100;  // both sides must exceed this to sample

 protected:
  void Start() override;
  void Update() override;

 private:
  void Pass(ARCamera4QRCode& bridge);
  void Sample(ARCamera4QRCode& bridge);

  int _sampled = 0;
};

}  // namespace kelvorn
