/*
 * Runs one thread that reads from both sides of every accepted connection, queues each chunk with
 * a due time of read time plus the current delay, and writes due chunks to the other side in
 * order. Other threads share only atomics (stop, stall, refuse, drop count, delay) and the stats
 * behind a mutex. Each control call writes a byte into the wake pipe so a blocked poll returns and
 * the loop reads the flags again. A Link pairs the two Pipes of one connection, which share the
 * same two sockets.
 */
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <stdexcept>
#include <vector>

namespace vz::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so it must be called right after the failing system call.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// Turns off Nagle's algorithm so small chunks leave at their due time instead of waiting to be
// merged.
void NoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Closes with a reset (RST) rather than an orderly end: the peer's next read fails.
void Reset(int fd) {
  // Linger on with a zero timeout makes close() send RST and discard unsent data.
  linger now{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  close(fd);
}

int ConnectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Returns -1 on any failure; connect() runs blocking, so the loop thread waits for it.
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
  int fd = -1;
  for (addrinfo* a = found; a; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd >= 0) {
    NoDelay(fd);
    NonBlocking(fd);
  }
  return fd;
}

struct Chunk {
  Clock::time_point due;
  std::vector<char> bytes;
  // Bytes already written, so a partial send resumes at this offset.
  std::size_t sent = 0;
};

struct Link;

// One direction of a connection: bytes read from `from`, waiting to be written to `to`.
struct Pipe {
  Link* link = nullptr;
  bool toServer = false;
  int from = -1;
  int to = -1;
  std::deque<Chunk> queue;
  bool eof = false;       // `from` has ended
  bool shutDown = false;  // `to` was told
};

struct Link {
  Pipe up;    // client to server
  Pipe down;  // server to client
  bool serverSpoke = true;  // the next client bytes start an exchange
  // True once both directions have been shut down for writing.
  bool Done() const { return up.shutDown && down.shutDown; }
};

}  // namespace

DelayProxy::DelayProxy(std::string targetHost, int targetPort, std::chrono::microseconds oneWay, int listenPort)
    : host_(std::move(targetHost)), targetPort_(targetPort), delayUs_(oneWay.count()) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  if (listenFd_ < 0) Fail("socket");
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(listenPort));
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 16) != 0) {
    close(listenFd_);
    Fail("listen on 127.0.0.1:" + std::to_string(listenPort));
  }
  socklen_t len = sizeof addr;
  // Reads back the port the kernel chose when listenPort is 0.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  NonBlocking(listenFd_);
  if (pipe(wake_) != 0) Fail("pipe");
  // Non-blocking ends: a control call never blocks on a full pipe, and draining stops when it is
  // empty.
  NonBlocking(wake_[0]);
  NonBlocking(wake_[1]);
  // Started last, so every descriptor Loop uses is already set.
  thread_ = std::thread([this] { Loop(); });
}

DelayProxy::~DelayProxy() { Stop(); }

void DelayProxy::Stop() {
  // exchange() lets only the first call proceed, so the destructor's second call does nothing;
  // descriptors are closed only after the loop has ended.
  if (stop_.exchange(true)) return;
  const char c = 0;
  (void)!write(wake_[1], &c, 1);
  if (thread_.joinable()) thread_.join();
  close(listenFd_);
  close(wake_[0]);
  close(wake_[1]);
}

void DelayProxy::Stall() {
  stalled_.store(true);
  const char c = 0;
  (void)!write(wake_[1], &c, 1);
}

void DelayProxy::Resume() {
  stalled_.store(false);
  const char c = 0;
  (void)!write(wake_[1], &c, 1);
}

void DelayProxy::DropAll() {
  // The loop compares this count with the one it last handled, so several calls before it looks
  // give one reset.
  ++dropRequests_;
  const char c = 0;
  (void)!write(wake_[1], &c, 1);
}

void DelayProxy::Refuse(bool on) { refuse_.store(on); }

DelayProxy::Stats DelayProxy::TakeStats() {
  std::lock_guard<std::mutex> lock(statsMutex_);
  Stats s = stats_;
  stats_ = Stats{};
  return s;
}

void DelayProxy::Loop() {
  std::list<Link> links;
  std::vector<char> buf(1 << 16);
  int dropsDone = 0;
  while (!stop_) {
    // Checked before the stall branch, so DropAll() also resets links while stalled.
    if (dropRequests_.load() != dropsDone) {
      dropsDone = dropRequests_.load();
      for (Link& l : links) {
        Reset(l.up.from);
        Reset(l.up.to);
      }
      links.clear();
    }
    if (stalled_.load()) {
      // Nothing is read, written or accepted until Resume(), DropAll() or Stop().
      pollfd wake{wake_[0], POLLIN, 0};
      if (poll(&wake, 1, -1) < 0 && errno != EINTR) break;
      char drain[64];
      while (read(wake_[0], drain, sizeof drain) > 0) {
      }
      continue;
    }
    const Clock::time_point now = Clock::now();
    // Wait for input, for room to write a due chunk, or until the next chunk falls due.
    std::vector<pollfd> fds = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // owners and writing run parallel to fds: slots 0 and 1 are the listener and the wake pipe,
    // and each later slot maps back to its pipe and says whether it waits to read or to write.
    std::vector<Pipe*> owners = {nullptr, nullptr};
    std::vector<bool> writing = {false, false};
    Clock::time_point next = Clock::time_point::max();
    for (Link& l : links) {
      for (Pipe* p : {&l.up, &l.down}) {
        if (!p->eof) {
          fds.push_back({p->from, POLLIN, 0});
          owners.push_back(p);
          writing.push_back(false);
        }
        if (!p->queue.empty()) {
          // Only a due front chunk asks for POLLOUT; a later one sets the timeout, e.g. a chunk
          // read at t with 5 ms of delay wakes the poll at t + 5 ms.
          if (p->queue.front().due <= now) {
            fds.push_back({p->to, POLLOUT, 0});
            owners.push_back(p);
            writing.push_back(true);
          } else if (p->queue.front().due < next) {
            next = p->queue.front().due;
          }
        }
      }
    }
    timespec wait{};
    timespec* timeout = nullptr;
    if (next != Clock::time_point::max()) {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(next - now).count();
      wait.tv_sec = us / 1000000;
      // Splits microseconds: 1500000 us gives 1 s and 500000000 ns.
      wait.tv_nsec = (us % 1000000) * 1000;
      timeout = &wait;
    }
    // A null timeout waits with no limit when no chunk is pending.
    if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR) break;
    if (stop_) break;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(wake_[0], drain, sizeof drain) > 0) {
      }
      continue;  // a fault asked for, or a stop: the loop looks again
    }

    if (fds[0].revents & POLLIN) {
      // The listener is non-blocking, so this accepts until the backlog is empty.
      for (int client; (client = accept(listenFd_, nullptr, nullptr)) >= 0;) {
        if (refuse_.load()) {
          Reset(client);
          continue;
        }
        const int server = ConnectTo(host_, targetPort_);
        // The client gets an orderly close when the target cannot be reached.
        if (server < 0) {
          close(client);
          continue;
        }
        NoDelay(client);
        NonBlocking(client);
        // std::list keeps each Link's address fixed, so the pipes' link pointers stay valid as
        // other links are added or erased.
        Link& l = links.emplace_back();
        l.up.link = l.down.link = &l;
        l.up.toServer = true;
        l.up.from = client;
        l.up.to = server;
        l.down.from = server;
        l.down.to = client;
        std::lock_guard<std::mutex> lock(statsMutex_);
        ++stats_.connections;
      }
    }
    // Read once per pass: SetDelay() changes only chunks read after it.
    const auto delay = std::chrono::microseconds(delayUs_.load());
    for (std::size_t i = 2; i < fds.size(); ++i) {
      Pipe* p = owners[i];
      if (!fds[i].revents) continue;
      if (writing[i]) {
        // Sends every due chunk in order; a partial send means the socket buffer is full, and the
        // rest waits for the next POLLOUT.
        while (!p->queue.empty() && p->queue.front().due <= Clock::now()) {
          Chunk& c = p->queue.front();
          const ssize_t n = send(p->to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
          if (n < 0) {
            // A hard send error drops the queue and marks the pipe ended, so the link winds down.
            if (errno != EAGAIN && errno != EWOULDBLOCK) p->queue.clear(), p->eof = true;
            break;
          }
          c.sent += static_cast<std::size_t>(n);
          if (c.sent < c.bytes.size()) break;
          p->queue.pop_front();
        }
        continue;
      }
      // One read of up to 64 KiB per readiness, queued as a single chunk.
      const ssize_t n = recv(p->from, buf.data(), buf.size(), 0);
      if (n > 0) {
        Chunk c;
        c.due = Clock::now() + delay;
        c.bytes.assign(buf.data(), buf.data() + n);
        p->queue.push_back(std::move(c));
        std::lock_guard<std::mutex> lock(statsMutex_);
        if (p->toServer) {
          stats_.bytesToServer += n;
          // serverSpoke starts true, so a connection's first client bytes count; a query read in
          // two pieces counts once, and the next query counts again after the server answers.
          if (p->link->serverSpoke) ++stats_.roundTrips;
          p->link->serverSpoke = false;
        } else {
          stats_.bytesToClient += n;
          p->link->serverSpoke = true;
        }
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        p->eof = true;
      }
    }
    // An ended side is passed on once its bytes are through; both ended: the link closes.
    for (auto it = links.begin(); it != links.end();) {
      for (Pipe* p : {&it->up, &it->down}) {
        if (p->eof && p->queue.empty() && !p->shutDown) {
          // Passes the end on only after the queued bytes are delivered.
          shutdown(p->to, SHUT_WR);
          p->shutDown = true;
        }
      }
      if (it->Done()) {
        // up's two sockets are also down's, so this closes both.
        close(it->up.from);
        close(it->up.to);
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
  // On stop, the remaining sockets get an ordinary close.
  for (Link& l : links) {
    close(l.up.from);
    close(l.up.to);
  }
}

}  // namespace vz::bench
