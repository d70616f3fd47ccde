#pragma once
// The QR decoder port: an 8-bit RGBA picture in, the text of the QR code it
// shows out (UTF-8), or nothing.
//
// A decode is always told the order of its rows and reads the picture
// upright, never mirrored. Engine pictures (textures, their pixel reads) keep
// the bottom row first, so that is the default.
//
// Decoders hold no shared mutable state: one instance may decode on several
// threads at once. The factory below is process-wide and is set on the main
// thread (apps, tests) before anyone creates a decoder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::qrdecode {

enum class RowOrder { BottomFirst, TopFirst };

struct DecoderOptions {
  bool tryRotate = true;    // also read codes turned by 90, 180 or 270 degrees
  bool tryInverted = true;  // when nothing is found, read the picture again with light and dark swapped
  bool tryHarder = true;    // slower, finds smaller and blurrier codes
  bool photoPasses = true;  // when nothing is found, read again through passes for phone photos (light, blur, slant)
};

class QrDecoder {
 public:
  virtual ~QrDecoder() = default;
  // rgba: width x height pixels, 4 bytes each (red, green, blue, alpha), no
  // row padding, rows in the stated order. Returns the code's text, or
  // nothing when no QR code is found. May throw on a broken input.
  virtual std::optional<std::string> Decode(const std::uint8_t* rgba, int width, int height,
                                            RowOrder rows = RowOrder::BottomFirst) const = 0;
};

using QrDecoderPtr = std::shared_ptr<const QrDecoder>;

// zxing-cpp, QR codes only, with the options above; among the photo passes
// ZBar reads too. When the picture shows several codes, the one nearest its
// middle comes back.
QrDecoderPtr CreateZxingDecoder(const DecoderOptions& options = {});

// ZBar alone, the browser build's decoder (no zxing-cpp there): the inverted
// retry and the photo passes as above; it reads turned codes whatever
// tryRotate says and has no slower search for tryHarder.
QrDecoderPtr CreateZbarDecoder(const DecoderOptions& options = {});

/* FACTORY */
using DecoderFactory = std::function<QrDecoderPtr(const DecoderOptions&)>;
// What the game's decoders get: the factory if one is set, else zxing (ZBar
// in the browser build).
QrDecoderPtr CreateDecoder(const DecoderOptions& options = {});
// Replaces the factory (empty: back to zxing); returns the previous one.
DecoderFactory SetDecoderFactory(DecoderFactory factory);

// Sets a factory for one scope and puts the previous one back: for tests.
class ScopedDecoderFactory {
 public:
  explicit ScopedDecoderFactory(DecoderFactory factory) : _previous(SetDecoderFactory(std::move(factory))) {}
  ~ScopedDecoderFactory() { SetDecoderFactory(std::move(_previous)); }
  ScopedDecoderFactory(const ScopedDecoderFactory&) = delete;
  ScopedDecoderFactory& operator=(const ScopedDecoderFactory&) = delete;

 private:
  DecoderFactory _previous;
};

// A decoder that answers with a function: scripted results, slow decodes,
// errors. The function runs on whatever thread decodes.
class FunctionDecoder final : public QrDecoder {
 public:
  using Fn = std::function<std::optional<std::string>(const std::uint8_t*, int, int, RowOrder)>;
  explicit FunctionDecoder(Fn fn) : _fn(std::move(fn)) {}
  std::optional<std::string> Decode(const std::uint8_t* rgba, int width, int height,
                                    RowOrder rows = RowOrder::BottomFirst) const override {
    return _fn(rgba, width, height, rows);
  }

 private:
  Fn _fn;
};

}  // namespace platform::qrdecode
