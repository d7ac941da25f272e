#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace nuvra::net::fixtures {

namespace {

constexpr int kBacklog = 16;
constexpr int kStopCheckMs = 10;

} // namespace

LoopbackServer::LoopbackServer(Handler given) : handler(std::move(given))
{
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
        listen(listener, kBacklog) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return;
    port = ntohs(a.sin_port);
    acceptor = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    stopping = true;
    if (listener >= 0) {
        shutdown(listener, SHUT_RDWR);
        close(listener);
    }
    if (acceptor.joinable()) acceptor.join();
    std::lock_guard<std::mutex> l(answersMutex);
    for (std::thread& t : answers) t.join();
}

QString LoopbackServer::url(const char* path) const
{
    return QString("http://127.0.0.1:%1%2").arg(port).arg(path);
}

std::vector<std::string> LoopbackServer::requests() const
{
    std::lock_guard<std::mutex> l(heardMutex);
    return heard;
}

void LoopbackServer::serve()
{
    for (;;) {
        const int c = accept(listener, nullptr, nullptr);
        if (c < 0) return;
        std::lock_guard<std::mutex> l(answersMutex);
        answers.emplace_back([this, c] { answer(c); });
    }
}

void LoopbackServer::answer(int c)
{
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, size_t(n));
    }
    {
        std::lock_guard<std::mutex> l(heardMutex);
        heard.push_back(request);
    }
    const LoopbackReply reply = handler(request.substr(0, request.find("\r\n")));
    if (reply.text.empty()) {
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(kStopCheckMs));
    } else {
        bool open = send(c, reply.text.data(), reply.text.size(), MSG_NOSIGNAL) == ssize_t(reply.text.size());
        while (open && reply.trickleEveryMs > 0 && !stopping) {
            // A hang-up of the client ends the trickle.
            pollfd hangUp{c, POLLRDHUP, 0};
            if (poll(&hangUp, 1, reply.trickleEveryMs) != 0) break;
            open = send(c, "x", 1, MSG_NOSIGNAL) == 1;
        }
    }
    close(c);
}

std::string okReply(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace nuvra::net::fixtures
