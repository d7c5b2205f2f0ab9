// vz_delay_proxy: a link with latency in front of a database server, by hand.
//
//   vz_delay_proxy --to HOST:PORT --rtt-ms MS [--listen PORT]
//
// Listens on 127.0.0.1:PORT (a free one when not given, printed at start) and forwards to
// HOST:PORT, delaying each direction by half the round trip. Ctrl+C ends it and prints the
// connections, round trips and bytes it saw. Faults by hand: SIGUSR1 stalls the link
// (nothing forwarded or accepted; again: forwarding resumes), SIGUSR2 resets every
// connection.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "delay_proxy.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_stall = 0;
volatile std::sig_atomic_t g_drop = 0;
void OnSignal(int) { g_stop = 1; }
void OnStall(int) { g_stall = 1; }
void OnDrop(int) { g_drop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::string host;
  int port = 0, listen = 0;
  double rttMs = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--to" && v.rfind(':') != std::string::npos) {
      host = v.substr(0, v.rfind(':'));
      port = std::atoi(v.c_str() + v.rfind(':') + 1);
    } else if (a == "--rtt-ms") {
      rttMs = std::atof(v.c_str());
    } else if (a == "--listen") {
      listen = std::atoi(v.c_str());
    }
  }
  if (host.empty() || port <= 0 || rttMs < 0) {
    std::fprintf(stderr, "usage: %s --to HOST:PORT --rtt-ms MS [--listen PORT]\n", argv[0]);
    return 2;
  }
  try {
    vz::bench::DelayProxy proxy(host, port, std::chrono::microseconds(static_cast<long>(rttMs * 500.0)), listen);
    std::printf("listening on 127.0.0.1:%d, forwarding to %s:%d with a round trip of %.3f ms\n", proxy.Port(),
                host.c_str(), port, rttMs);
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnStall);
    std::signal(SIGUSR2, OnDrop);
    bool stalled = false;
    while (!g_stop) {
      pause();
      if (g_stall) {
        g_stall = 0;
        stalled = !stalled;
        if (stalled) {
          proxy.Stall();
        } else {
          proxy.Resume();
        }
        std::printf("%s\n", stalled ? "stalled" : "forwarding");
        std::fflush(stdout);
      }
      if (g_drop) {
        g_drop = 0;
        proxy.DropAll();
        std::printf("every connection reset\n");
        std::fflush(stdout);
      }
    }
    proxy.Stop();
    const auto s = proxy.TakeStats();
    std::printf("%ld connections, %ld round trips, %lld bytes to the server, %lld to the clients\n", s.connections,
                s.roundTrips, static_cast<long long>(s.bytesToServer), static_cast<long long>(s.bytesToClient));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vz_delay_proxy: %s\n", e.what());
    return 1;
  }
  return 0;
}
