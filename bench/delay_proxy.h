// A TCP proxy that delays each direction by a set time: a link with latency between the
// product and a database server, for the benchmarks.
//
// DelayProxy listens on 127.0.0.1 (a free port unless one is given) and forwards every
// connection it accepts to the target address. Every chunk of bytes read from one side is
// written to the other side `oneWay` after it was read, in order, so a request and its
// answer take 2 x oneWay more than on a direct link (the round trip). Throughput is not
// limited. One thread serves every connection; Stop() (or the destructor) closes them all.
//
// It counts the round trips the clients waited for: a client's bytes that follow the
// server's bytes on the same connection start a new exchange (the first bytes of a
// connection too).
//
// Faults of a link, for the tests: Stall() stops forwarding in both directions and
// accepting (the sockets stay open, their bytes wait unread: a server or link that stopped
// answering) until Resume(); DropAll() resets every connection at once (a cut link, a
// restarted server); Refuse(true) resets every new connection as it comes (a server that
// is down).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace vz::bench {

class DelayProxy {
 public:
  struct Stats {
    long connections = 0;
    long roundTrips = 0;
    int64_t bytesToServer = 0;
    int64_t bytesToClient = 0;
  };

  // Raises std::runtime_error when the port cannot be had.
  DelayProxy(std::string targetHost, int targetPort, std::chrono::microseconds oneWay, int listenPort = 0);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  int Port() const { return port_; }
  // Applies to bytes read from now on.
  void SetDelay(std::chrono::microseconds oneWay) { delayUs_ = oneWay.count(); }
  // The counts since the last call.
  Stats TakeStats();
  void Stall();
  void Resume();
  void DropAll();
  void Refuse(bool on);
  void Stop();

 private:
  void Loop();

  std::string host_;
  int targetPort_;
  std::atomic<int64_t> delayUs_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> refuse_{false};
  std::atomic<int> dropRequests_{0};
  std::mutex statsMutex_;
  Stats stats_;
  std::thread thread_;
};

}  // namespace vz::bench
