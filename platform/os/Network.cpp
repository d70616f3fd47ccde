/*
 * Answers whether the device has a network by asking the NetworkStatus held in one process-wide
 * slot, which starts out as the system's. SetNetwork and ScopedNetwork swap that slot. The
 * system's status caches nothing, so each Reachability call walks the interfaces afresh.
 */
#include "platform/os/Network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform::os {
namespace {

std::shared_ptr<NetworkStatus>& Current() {
  // Allocated once and not deleted, so Network() still has an object to return while other statics
  // are destroyed at exit.
  static auto* current = new std::shared_ptr<NetworkStatus>(std::make_shared<SystemNetwork>());
  return *current;
}

}  // namespace

const char* ToString(NetworkReachability r) {
  return r == NetworkReachability::Reachable ? "Reachable" : "NotReachable";
}

NetworkReachability SystemNetwork::Reachability() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // getifaddrs may list an interface without an address, and reading its family would
    // dereference null.
    if (!i->ifa_addr) continue;
    const int family = i->ifa_addr->sa_family;
    const bool up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
    found = up && !(i->ifa_flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
  }
  freeifaddrs(list);
  return found ? NetworkReachability::Reachable : NetworkReachability::NotReachable;
}

NetworkStatus& Network() { return *Current(); }

void SetNetwork(std::shared_ptr<NetworkStatus> network) {
  Current() = network ? std::move(network) : std::make_shared<SystemNetwork>();
}

ScopedNetwork::ScopedNetwork(std::shared_ptr<NetworkStatus> network) : _previous(Current()) {
  SetNetwork(std::move(network));
}

ScopedNetwork::~ScopedNetwork() { SetNetwork(std::move(_previous)); }

}  // namespace platform::os
