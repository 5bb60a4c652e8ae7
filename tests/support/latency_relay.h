#ifndef BRIMVALE_TESTS_SUPPORT_LATENCY_RELAY_H_
#define BRIMVALE_TESTS_SUPPORT_LATENCY_RELAY_H_

// A TCP relay on loopback that stands for a slow network: it listens on 127.0.0.1 on a free port
// and passes every connection on to a target port on 127.0.0.1, holding each byte back by half a
// chosen round trip in each direction. With a round trip of 0 it passes bytes on at once.
//
// One accepting thread, and two threads per connection (one per direction), each of which reads
// what arrives, stamps it with the time it may leave and sends it when that time comes, so a burst
// of requests keeps its spacing and the delay does not add up behind a slow sender. It counts
// the connections and the bursts the client sent (a burst is one read from the client's socket:
// close to one request, since a client waits for each answer).
//
// For tests and benchmarks only: the program itself has no threads.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brimvale::testing {

class LatencyRelay {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts relaying to 127.0.0.1:target_port with the given round trip. port() is 0 when the
  // relay could not listen.
  LatencyRelay(int target_port, std::chrono::microseconds round_trip)
      : target_port_(target_port), one_way_(round_trip / 2) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Close(listener_);
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~LatencyRelay() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    Close(listener_);
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::thread& pump : pumps_) pump.join();
    for (int fd : sockets_) ::close(fd);
  }

  LatencyRelay(const LatencyRelay&) = delete;
  LatencyRelay& operator=(const LatencyRelay&) = delete;

  int port() const { return port_; }
  // The server name a share path uses to reach the target through the relay.
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  int64_t connections() const { return connections_; }
  int64_t client_bursts() const { return client_bursts_; }

 private:
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  static void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  void AcceptLoop() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in target = Loopback(target_port_);
      if (server < 0 ||
          ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        ::close(client);
        if (server >= 0) ::close(server);
        continue;
      }
      NoDelay(client);
      NoDelay(server);
      ++connections_;
      std::lock_guard<std::mutex> lock(mutex_);
      sockets_.push_back(client);
      sockets_.push_back(server);
      pumps_.emplace_back([this, client, server] { Pump(client, server, true); });
      pumps_.emplace_back([this, client, server] { Pump(server, client, false); });
    }
  }

  // Moves bytes from one socket to the other, each chunk leaving one_way_ after it arrived.
  void Pump(int from, int to, bool upstream) {
    std::deque<Chunk> queue;
    bool open = true;
    std::string buffer(256 * 1024, '\0');
    while (!stop_ && (open || !queue.empty())) {
      // Wait for bytes, or until the oldest chunk is due, at most 50 ms (to see a stop).
      auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(50));
      if (!queue.empty()) {
        wait = std::clamp<std::chrono::nanoseconds>(queue.front().due - Clock::now(),
                                                    std::chrono::nanoseconds(0), wait);
      }
      if (open) {
        pollfd readable{from, POLLIN, 0};
        const timespec timeout{0, static_cast<long>(wait.count())};  // NOLINT(runtime/int)
        if (::ppoll(&readable, 1, &timeout, nullptr) > 0) {
          ssize_t got = ::recv(from, buffer.data(), buffer.size(), 0);
          if (got <= 0) {
            open = false;
          } else {
            if (upstream) ++client_bursts_;
            queue.push_back({Clock::now() + one_way_, buffer.substr(0, static_cast<size_t>(got))});
          }
        }
      } else {
        std::this_thread::sleep_for(wait);
      }
      while (!queue.empty() && queue.front().due <= Clock::now()) {
        if (!SendAll(to, queue.front().bytes)) {
          queue.clear();
          open = false;
          break;
        }
        queue.pop_front();
      }
    }
    ::shutdown(to, SHUT_WR);
  }

  static bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (put <= 0) return false;
      done += static_cast<size_t>(put);
    }
    return true;
  }

  int target_port_;
  std::chrono::microseconds one_way_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> connections_{0};
  std::atomic<int64_t> client_bursts_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> pumps_;
  std::vector<int> sockets_;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_SUPPORT_LATENCY_RELAY_H_
