// Network reachability: the fake answers what it is told, and a scope puts
// the previous source back.

#include <gtest/gtest.h>

#include "platform/os/Network.h"

namespace {

using platform::os::FakeNetwork;
using platform::os::NetworkReachability;

TEST(Network, AScopedFakeAnswersAndIsRemovedAfterItsScope) {
  platform::os::NetworkStatus* before = &platform::os::Network();
  {
    auto fake = std::make_shared<FakeNetwork>(NetworkReachability::NotReachable);
    platform::os::ScopedNetwork scope(fake);
    EXPECT_EQ(platform::os::Network().Reachability(), NetworkReachability::NotReachable);
    fake->Set(NetworkReachability::Reachable);
    EXPECT_EQ(platform::os::Network().Reachability(), NetworkReachability::Reachable);
  }
  EXPECT_EQ(&platform::os::Network(), before);
  EXPECT_STREQ(platform::os::ToString(NetworkReachability::NotReachable), "NotReachable");
}

}  // namespace
