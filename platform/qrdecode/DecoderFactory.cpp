// The process-wide decoder factory: tests and apps swap in their own; the
// default is zxing-cpp, or ZBar in the browser build, which has no zxing-cpp.

#include <mutex>

#include "platform/qrdecode/QrDecoder.h"

namespace platform::qrdecode {
namespace {

std::mutex g_factoryMutex;
DecoderFactory g_factory;

}  // namespace

QrDecoderPtr CreateDecoder(const DecoderOptions& options) {
  DecoderFactory factory;
  {
    std::lock_guard lock(g_factoryMutex);
    factory = g_factory;
  }
  if (factory) return factory(options);
#ifdef __EMSCRIPTEN__
  return CreateZbarDecoder(options);
#else
  return CreateZxingDecoder(options);
#endif
}

DecoderFactory SetDecoderFactory(DecoderFactory factory) {
  std::lock_guard lock(g_factoryMutex);
  std::swap(g_factory, factory);
  return factory;
}

}  // namespace platform::qrdecode
