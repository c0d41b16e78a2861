// A body run on a thread of its own, for tests that stage or rebuild on another thread while the test plays
// the stream; joined on destruction.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kelm::testsupport
{

class Background
{
  public:
    explicit Background(std::function<void()> body)
        : thread(
              [this, body = std::move(body)]
              {
                  body();
                  done.store(true);
              })
    {
    }
    ~Background() { thread.join(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool finished() const { return done.load(); }
    // False when the body did not end within a generous bound.
    bool waitUntilFinished() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!finished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return finished();
    }

  private:
    std::atomic<bool> done{false};
    std::thread thread;
};

} // namespace kelm::testsupport
