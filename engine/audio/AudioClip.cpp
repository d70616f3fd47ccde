/*
 * Decodes 16-bit PCM WAV data into shared clips. LoadWavFile reads a whole file into memory and
 * hands it to DecodeWav, which walks the RIFF chunks: the fmt chunk goes through ParseFmt, and the
 * first data chunk after it becomes the samples and ends the walk. Faults in the format surface as
 * WavError, to which LoadWavFile prepends the path. FromFloats is the other way in, for sound
 * already in memory.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

// Index: clip, WAV reader, file loading.

namespace engine {

/* ---- clip ---- */

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : _name(std::move(name)), _sampleRate(sampleRate), _channels(channels), _samples(std::move(samples)) {
  // The messages use _name because name has been moved from by now.
  if (sampleRate < 1) throw std::invalid_argument("AudioClip '" + _name + "': sample rate must be positive");
  if (channels < 1 || channels > 8)
    throw std::invalid_argument("AudioClip '" + _name + "': channels must be 1 to 8");
  // The channel check above must come first, or 0 channels would divide by zero here. An empty
  // sample list passes and gives a clip of length 0.
  if (_samples.size() % std::size_t(channels) != 0)
    throw std::invalid_argument("AudioClip '" + _name + "': samples are not a whole number of frames");
}

std::shared_ptr<AudioClip> AudioClip::FromFloats(std::string name, int sampleRate, int channels,
                                                 std::span<const float> samples) {
  std::vector<std::int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // NaN and infinities turn into silence, as neither has a usable 16-bit value. 1.0 becomes
    // 32767, -1.0 becomes -32767 and 0.5 becomes 16384, since lround rounds 16383.5 away from
    // zero.
    float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    pcm[i] = std::int16_t(std::lround(s * 32767.0f));
  }
  return std::make_shared<AudioClip>(std::move(name), sampleRate, channels, std::move(pcm));
}

/* ---- WAV reader ---- */

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Bytes 2..15 of every KSDATAFORMAT_SUBTYPE_* GUID; bytes 0..1 are the format tag.
constexpr std::uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// WAV numbers are little-endian; putting them together byte by byte works on any host and at odd
// addresses. The bytes 0x34 0x12 read as 0x1234.
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
bool Is(const std::uint8_t* p, const char (&id)[5]) { return std::memcmp(p, id, 4) == 0; }

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 0;
};

Format ParseFmt(const std::uint8_t* p, std::uint32_t size, const std::string& name) {
  auto fail = [&](const std::string& why) -> WavError { return WavError("WAV '" + name + "': " + why); };
  // DecodeWav has checked that size bytes are there; this check is what allows the reads up to p +
  // 15.
  if (size < 16) throw fail("fmt chunk is " + std::to_string(size) + " bytes, needs at least 16");
  Format f;
  std::uint16_t tag = U16(p);
  f.channels = U16(p + 2);
  f.sampleRate = U32(p + 4);
  f.blockAlign = U16(p + 12);
  f.bits = U16(p + 14);
  if (tag == kFormatExtensible) {
    // The subtype GUID fills bytes 24 to 39, hence 40.
    if (size < 40) throw fail("extensible fmt chunk is " + std::to_string(size) + " bytes, needs 40");
    const std::uint8_t* guid = p + 24;
    if (std::memcmp(guid + 2, kSubtypeTail, sizeof kSubtypeTail) != 0)
      throw fail("extensible format with an unknown subtype");
    // The real tag sits in the GUID's first two bytes, so the PCM test below serves both header
    // kinds.
    tag = U16(guid);
  }
  if (tag != kFormatPcm) throw fail("format " + std::to_string(tag) + " is not PCM");
  if (f.bits != 16) throw fail(std::to_string(f.bits) + "-bit samples; only 16-bit PCM is read");
  if (f.channels < 1 || f.channels > 8) throw fail(std::to_string(f.channels) + " channels; 1 to 8 are read");
  if (f.sampleRate < 1 || f.sampleRate > 768000)
    throw fail("sample rate " + std::to_string(f.sampleRate) + " is out of range");
  // Stereo needs 4. Passing this also means blockAlign is not 0, which DecodeWav relies on when it
  // divides by it.
  if (f.blockAlign != f.channels * 2)
    throw fail("block align " + std::to_string(f.blockAlign) + " does not match " +
               std::to_string(f.channels) + " channels of 16 bits");
  return f;
}

}  // namespace

AudioClipPtr DecodeWav(std::span<const std::uint8_t> bytes, std::string name) {
  auto fail = [&](const std::string& why) -> WavError { return WavError("WAV '" + name + "': " + why); };
  if (bytes.size() < 12) throw fail("file too short for a RIFF header");
  if (!Is(bytes.data(), "RIFF")) throw fail("not a RIFF file");
  if (!Is(bytes.data() + 8, "WAVE")) throw fail("RIFF file is not WAVE");
  // The RIFF size is not trusted (writers that stream leave it wrong); each
  // chunk must fit in the bytes that are really there.
  std::size_t at = 12;
  bool haveFormat = false;
  Format format;
  while (true) {
    // at never passes the end, thanks to the cap at the loop's foot, so this unsigned subtraction
    // cannot wrap.
    std::size_t left = bytes.size() - at;
    if (left < 8) throw fail(haveFormat ? "no data chunk" : "no fmt chunk");
    const std::uint8_t* header = bytes.data() + at;
    std::uint32_t size = U32(header + 4);
    const std::uint8_t* body = header + 8;
    if (size > left - 8)
      throw fail("chunk '" + std::string(reinterpret_cast<const char*>(header), 4) + "' claims " +
                 std::to_string(size) + " bytes but only " + std::to_string(left - 8) + " remain");
    if (Is(header, "fmt ")) {
      if (haveFormat) throw fail("two fmt chunks");
      format = ParseFmt(body, size, name);
      haveFormat = true;
    } else if (Is(header, "data")) {
      if (!haveFormat) throw fail("data chunk before the fmt chunk");
      if (size % format.blockAlign != 0)
        throw fail("data size " + std::to_string(size) + " is not a whole number of frames");
      // A stereo chunk of 400 bytes gives 200 samples, or 100 frames.
      std::vector<std::int16_t> samples(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(U16(body + 2 * i));
      return std::make_shared<AudioClip>(std::move(name), int(format.sampleRate), format.channels,
                                         std::move(samples));
    }
    // A chunk at 12 with 5 body bytes puts the next one at 12 + 8 + 5 + 1 = 26.
    at += 8 + std::size_t(size) + (size & 1);  // chunks are padded to even sizes
    if (at > bytes.size()) at = bytes.size();  // a missing final pad byte is harmless
  }
}

/* ---- file loading ---- */

AudioClipPtr LoadWavFile(const std::filesystem::path& path, std::string name) {
  if (name.empty()) name = path.stem().string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WavError(path.string() + ": cannot be opened");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw WavError(path.string() + ": read failed");
  try {
    return DecodeWav(bytes, std::move(name));
  } catch (const WavError& e) {
    // Yields texts like "sfx/hit.wav: WAV 'hit': no fmt chunk".
    throw WavError(path.string() + ": " + e.what());
  }
}

}  // namespace engine
