#pragma once
// Reads QR codes from the device camera: every 15th frame it takes the
// centred square of the picture (side: the picture's shorter side, fixed at
// the first usable frame), converts it to 8-bit colour and decodes it on a
// worker thread; a found text is announced on the main thread through
// onQRScanFinished, once, until Reset().
//
// The worker and this component share one result block: the text is written
// before the flag (release), read after it (acquire). The block, the pixels
// and the decoder are co-owned by the running decode, so a component
// destroyed meanwhile (a scene change) is safe and the late result is dropped.
//
// A picture that has become smaller than the fixed block (a lower-resolution
// camera after a switch) is read as the largest centred square it holds, for
// that sample only; blockWidth itself stays fixed.

#include "game/qr/QrBlockDecode.h"
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "game/qr/CustomDeviceCameraController.h"
#include "platform/qrdecode/QrDecoder.h"

namespace kelvorn {

class CustomQRCodeDecodeController : public engine::Component {
 public:
  // What a decode hands back, shared between this component and its job.
  using DecodeResult = QrDecodeResult;

 private:
  std::shared_ptr<DecodeResult> _result = std::make_shared<DecodeResult>();  // decoding, dataText

 public:
  /* STATE (read-only outside; public for tests and the debug dump) */
  bool tempDecodeing = false;                                // the pending text has been announced
  engine::Ref<CustomDeviceCameraController> e_DeviceController;  // the camera sampled; authored or found
  std::vector<engine::Color> orginalc;                       // the last block of a feed that gives only colours
  std::shared_ptr<std::vector<Color32>> targetColorARR;      // the block for the decoder, blockWidth^2, allocated once
  int W = 0, H = 0;                                          // the feed's size at the last sampled frame
  int framerate = 0;                                         // frames counted since the first active frame
  int blockWidth = 350;                                      // side of the block; fixed at the first usable frame
  bool isInit = false;                                       // blockWidth has been fixed
  platform::qrdecode::QrDecoderPtr barReader;                // rotation and inverted retry on
  engine::Event<std::string> onQRScanFinished;               // a found text, on the main thread

  bool decoding() const { return _result->decoding.load(std::memory_order_acquire); }
  std::string dataText() const;  // the pending or announced text; empty while decoding() is false
  bool decodeRunning() const { return _result->running.load(std::memory_order_acquire); }
  DecodeResult& result() { return *_result; }  // the block shared with the running decode

  /* CONTROLS */
  void Reset();      // scanning resumes at the next sampled frame
  void StartWork();  // plays the camera, then scanning resumes
  void StopWork();   // no sampling, no announcement; stops the camera
  // Decodes a whole still picture; "decode failed!" when it holds no code.
  static std::string DecodeByStaticPic(const engine::TexturePtr& texture);

  // Each channel through QrChannelByte; alpha 255. out has in.size() entries.
  static void ToColor32(const std::vector<engine::Color>& in, Color32* out);

  static constexpr int SampleEveryFrames = 15;
  static constexpr int MinimumSide = 100;  // both sides must exceed this to sample

 protected:
  void Start() override;
  void Update() override;

 private:
  void Sample(platform::camera::CameraFeed& feed);
};

}  // namespace kelvorn
