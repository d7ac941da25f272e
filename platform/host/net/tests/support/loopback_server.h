#pragma once
// A small HTTP server on the loopback interface for tests: each connection
// is answered on a thread of its own with what the handler gives for its
// request line, at once, held open without an answer, or trickled a byte
// at a time.
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nuvra::net::fixtures {

// What the server sends for one request.
struct LoopbackReply {
    // An empty text holds the connection open without a word until the
    // server stops.
    LoopbackReply(std::string text = {}) : text(std::move(text)) {}
    // Sends `head` at once, then one byte of body every `everyMs`
    // milliseconds until the client hangs up or the server stops.
    static LoopbackReply trickling(std::string head, int everyMs)
    {
        LoopbackReply r(std::move(head));
        r.trickleEveryMs = everyMs;
        return r;
    }
    std::string text;
    int trickleEveryMs = 0;
};

class LoopbackServer {
public:
    using Handler = std::function<LoopbackReply(const std::string& requestLine)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port><path>".
    QString url(const char* path) const;
    // Every request the server heard, whole (request line and headers).
    std::vector<std::string> requests() const;
    int port = 0; // 0 when the server could not listen

private:
    void serve();
    void answer(int connection);

    Handler handler;
    mutable std::mutex heardMutex;
    std::vector<std::string> heard;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::mutex answersMutex;
    std::vector<std::thread> answers;
};

// "HTTP/1.1 200 OK" with the body and its length.
std::string okReply(const std::string& body);

} // namespace nuvra::net::fixtures
