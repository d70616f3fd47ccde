#pragma once
// Builds WAV files byte by byte, so the reader is tested against files it
// did not write itself.

#include <cstdint>
#include <string>
#include <vector>

namespace wavtest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(std::uint8_t(v));
  b.push_back(std::uint8_t(v >> 8));
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

inline Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
  Bytes b;
  PutId(b, id);
  Put32(b, std::uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2) b.push_back(0);
  return b;
}

struct Fmt {
  std::uint32_t tag = 1;
  std::uint32_t channels = 1;
  std::uint32_t rate = 22050;
  std::uint32_t bits = 16;
  std::uint32_t blockAlign = 0;  // 0: channels * bits / 8
};

inline Bytes FmtBody(const Fmt& f) {
  Bytes b;
  Put16(b, f.tag);
  Put16(b, f.channels);
  Put32(b, f.rate);
  std::uint32_t align = f.blockAlign ? f.blockAlign : f.channels * f.bits / 8;
  Put32(b, f.rate * align);
  Put16(b, align);
  Put16(b, f.bits);
  return b;
}

// WAVE_FORMAT_EXTENSIBLE with the given subformat tag.
inline Bytes ExtensibleFmtBody(std::uint32_t channels, std::uint32_t rate, std::uint32_t subTag) {
  Bytes b = FmtBody({0xFFFE, channels, rate, 16, 0});
  Put16(b, 22);        // extension size
  Put16(b, 16);        // valid bits
  Put32(b, 0x4);       // channel mask
  Put16(b, subTag);    // GUID: tag, then the fixed tail
  const std::uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  b.insert(b.end(), tail, tail + 14);
  return b;
}

inline Bytes Pcm(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (auto s : samples) Put16(b, std::uint16_t(s));
  return b;
}

inline Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  PutId(body, "WAVE");
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  PutId(b, "RIFF");
  Put32(b, std::uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A plain mono or stereo PCM16 file.
inline Bytes Wav(const std::vector<std::int16_t>& samples, std::uint32_t channels = 1,
                 std::uint32_t rate = 22050) {
  return Riff({Chunk("fmt ", FmtBody({1, channels, rate, 16, 0})), Chunk("data", Pcm(samples))});
}

}  // namespace wavtest
