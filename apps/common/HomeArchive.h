#pragma once
// The archive of home codes this build made (kelvorn-codes archive), for the
// info page's archive link on a desktop where no venue host is set.

#include <filesystem>

namespace kelvorn::apps {

std::filesystem::path BuiltHomeArchive();  // build/<preset>/KodyQRKelvorn.zip

}  // namespace kelvorn::apps
