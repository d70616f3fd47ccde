#include "game/qr/QrBlockDecode.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <bit>

#include "engine/core/Runtime.h"
#include "game/screens/Log.h"

namespace kelvorn {
namespace {

// A texture's float read gives channel byte b as b / 255.0f; the decoder's
// byte of that must be b again for every b, or MakeOpaque would not match
// the float path.
constexpr bool EveryChannelByteComesBack() {
  for (int b = 0; b < 256; ++b)
    if (QrChannelByte(static_cast<float>(b) / 255.0f) != b) return false;
  return true;
}
static_assert(EveryChannelByteComesBack());

}  // namespace

void MakeOpaque(std::span<Color32> block) {
  // A word a pixel, read and written through bytes, so the compiler can
  // do many pixels at once.
  constexpr auto kAlpha = std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{0, 0, 0, 255});
  const std::span<std::uint8_t> bytes = AsBytes(block);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    std::uint32_t word;
    std::memcpy(&word, &bytes[i], 4);
    word |= kAlpha;
    std::memcpy(&bytes[i], &word, 4);
  }
}

int QrBlockSide(int W, int H, int& blockWidth, bool& isInit, int minimumSide) {
  if (W <= minimumSide || H <= minimumSide) return 0;
  if (!isInit) {
    blockWidth = std::min(W, H);
    isInit = true;
  }
  return std::min({blockWidth, W, H});
}

QrJobState ReadQrJobState(const QrDecodeResult& result) {
  const bool running = result.running.load(std::memory_order_acquire);
  if (result.betweenReads) result.betweenReads();
  const bool decoding = result.decoding.load(std::memory_order_acquire);
  return {.idle = !running, .ready = decoding};
}

void StartQrBlockDecode(engine::Runtime& runtime, std::shared_ptr<QrDecodeResult> result,
                        std::shared_ptr<std::vector<Color32>> block, platform::qrdecode::QrDecoderPtr reader,
                        int side, QrDecodeErrors errors) {
  result->running.store(true, std::memory_order_release);
  runtime.RunJob([result = std::move(result), block = std::move(block), reader = std::move(reader), side, errors] {
    try {
      auto text = reader->Decode(reinterpret_cast<const std::uint8_t*>(block->data()), side, side,
                                 platform::qrdecode::RowOrder::BottomFirst);
      if (text) {
        result->dataText = std::move(*text);
        result->decoding.store(true, std::memory_order_release);
      }
    } catch (const std::exception& e) {
      if (errors == QrDecodeErrors::ClearDecoding) {
        result->decoding.store(false, std::memory_order_release);
      } else {
        Log::logError(std::string("Decode Error: ") + e.what());
      }
    } catch (...) {
      if (errors == QrDecodeErrors::ClearDecoding) {
        result->decoding.store(false, std::memory_order_release);
      } else {
        Log::logError("Decode Error: unknown error");
      }
    }
    result->running.store(false, std::memory_order_release);
  });
}

}  // namespace kelvorn
