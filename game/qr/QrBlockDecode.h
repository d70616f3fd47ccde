#pragma once
// What the two camera decoders share: the 8-bit pixel of a sampled block,
// the result block a decode publishes, the size of the square to read, and
// the decode job itself.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/qrdecode/QrDecoder.h"

namespace engine {
class Runtime;
}

namespace kelvorn {

// An 8-bit RGBA colour, the QR decoder's pixel.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color32&) const = default;
};
static_assert(sizeof(Color32) == 4, "the decoder reads the block as bytes");

// A colour channel as the decoder's byte: times 255, truncated towards zero
// (the decoders were tuned for that), clamped so a value outside 0..1
// cannot overflow the byte. NaN gives 0.
constexpr std::uint8_t QrChannelByte(float channel) {
  if (!(channel > 0.0f)) return 0;
  if (channel >= 1.0f) return 255;
  return static_cast<std::uint8_t>(channel * 255.0f);
}

// Turns a block read as a texture's own bytes into the decoder's pixels:
// colours kept, alpha 255. Byte for byte what reading the same block as
// float colours and converting each channel with QrChannelByte gives, as
// that conversion hands every texture byte back unchanged.
void MakeOpaque(std::span<Color32> block);

// The block's memory as the bytes a pixel read writes into.
inline std::span<std::uint8_t> AsBytes(std::span<Color32> block) {
  return {reinterpret_cast<std::uint8_t*>(block.data()), block.size() * sizeof(Color32)};
}

// Shared by a decoder component and its running job, so either may go first.
// The job writes dataText, then sets decoding, then clears running, each
// publishing the writes before it (release).
struct QrDecodeResult {
  std::string dataText;               // the last text found; written before decoding is set
  std::atomic<bool> decoding{false};  // a text is pending or announced (or scanning is stopped)
  std::atomic<bool> running{false};   // a decode owns the block

  // Tests only: runs on the main thread between the two reads of
  // ReadQrJobState, so that a test can end a decode exactly there.
  std::function<void()> betweenReads;
};

// What one sampling pass knows of the job.
struct QrJobState {
  bool idle;   // no decode owns the block
  bool ready;  // decoding: a text is pending or announced, or scanning is stopped
};

// Reads running first, then decoding, both with acquire order. A decode
// seen as over has already published its text and flag, so ready is current
// whenever idle is true. Read the other way round, a decode ending between
// the reads would look idle with nothing ready, and a second decode would
// start over its pending result while the announcement reads the text.
QrJobState ReadQrJobState(const QrDecodeResult& result);

// The side of the centred square to read from a W × H picture. The first
// usable picture fixes blockWidth to its shorter side; a picture that has
// shrunk since gives its own shorter side for this read only. 0 when a side
// is not above minimumSide.
int QrBlockSide(int W, int H, int& blockWidth, bool& isInit, int minimumSide);

// What a decode that throws does to the result.
enum class QrDecodeErrors {
  ClearDecoding,   // clear the flag, nothing logged
  LogDecodeError,  // "Decode Error: <what>" through the game log; the flag left as it is
};

// Decodes the block on a worker. The job co-owns the result, the block and
// the reader, and nothing of the component that started it.
void StartQrBlockDecode(engine::Runtime& runtime, std::shared_ptr<QrDecodeResult> result,
                        std::shared_ptr<std::vector<Color32>> block, platform::qrdecode::QrDecoderPtr reader,
                        int side, QrDecodeErrors errors);

}  // namespace kelvorn
