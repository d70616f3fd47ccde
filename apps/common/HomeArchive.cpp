#include "apps/common/HomeArchive.h"

#ifndef KELVORN_HOME_ARCHIVE
#define KELVORN_HOME_ARCHIVE "KodyQRKelvorn.zip"  // beside the working folder when the build gives none
#endif

namespace kelvorn::apps {

std::filesystem::path BuiltHomeArchive() { return KELVORN_HOME_ARCHIVE; }

}  // namespace kelvorn::apps
