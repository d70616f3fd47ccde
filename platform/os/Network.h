#pragma once
// Whether the device has a network at all. Game code asks Network(); tests
// swap in a FakeNetwork with a ScopedNetwork.

#include <atomic>
#include <memory>

namespace platform::os {

enum class NetworkReachability { NotReachable, Reachable };

const char* ToString(NetworkReachability reachability);

class NetworkStatus {
 public:
  virtual ~NetworkStatus() = default;
  virtual NetworkReachability Reachability() const = 0;
};

// The machine's interfaces: reachable while one that is not loopback is up
// and has an address.
class SystemNetwork final : public NetworkStatus {
 public:
  NetworkReachability Reachability() const override;
};

class FakeNetwork final : public NetworkStatus {
 public:
  explicit FakeNetwork(NetworkReachability r = NetworkReachability::Reachable) : _reachability(r) {}
  NetworkReachability Reachability() const override { return _reachability.load(); }
  void Set(NetworkReachability r) { _reachability.store(r); }

 private:
  std::atomic<NetworkReachability> _reachability;
};

NetworkStatus& Network();
void SetNetwork(std::shared_ptr<NetworkStatus> network);  // nullptr: the system's

class ScopedNetwork {
 public:
  explicit ScopedNetwork(std::shared_ptr<NetworkStatus> network);
  ~ScopedNetwork();
  ScopedNetwork(const ScopedNetwork&) = delete;
  ScopedNetwork& operator=(const ScopedNetwork&) = delete;

 private:
  std::shared_ptr<NetworkStatus> _previous;
};

}  // namespace platform::os
