/*
 * Thin forwarders: each form makes one engine call, so only the text can tell severities apart.
 */
#include "game/screens/Log.h"

#include "engine/core/Log.h"

namespace kelvorn {

void Log::log(std::string_view text) { engine::LogInfo(text); }
void Log::logWarning(std::string_view text) { engine::LogInfo(text); }
void Log::logError(std::string_view text) { engine::LogInfo(text); }

}  // namespace kelvorn
