/*
 * Runs a small HTTP server on the loopback address for tests. One thread accepts connections and
 * queues them; pool threads take them off the queue, read one request each, record it, look up its
 * route and send the answer. mutex_ guards the routes and recorded requests, poolMutex_ the queue,
 * the busy count and the growth of the pool. Waits on sockets are cut into short polls, so that
 * the threads notice stopping_ and the destructor can join them.
 */
#include "support/HttpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Bounds that keep a misbehaving client from holding a test up.
constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;
// A larger Content-Length is clamped to this, and the recorded body is then cut at 16 MiB.
constexpr std::size_t MAX_BODY_BYTES = 16 * 1024 * 1024;
constexpr auto REQUEST_DEADLINE = std::chrono::seconds(10);
// How long a waiting loop may take to notice stopping_.
constexpr int POLL_MS = 20;

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        // A route may use a status not listed here; it goes out with this placeholder phrase.
        default:
            return "Status";
    }
}

std::string lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower() is undefined for negative values
    // other than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Strips spaces and tabs at both ends; a text of nothing else gives "". Past that check a last
// character to keep surely exists.
std::string trim(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// A linear congruential generator whose state wraps at 32 bits. The same size gives the same bytes
// on each call, and a shorter result is a prefix of a longer one.
std::string variedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (auto& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte, as the low bits of such a generator repeat after short cycles.
        c = char(state >> 24);
    }
    return bytes;
}

HttpTestServer::HttpTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("HttpTestServer: socket failed");
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname() below writes the chosen port back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error("HttpTestServer: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens and port_ is known. A client that connects as soon as
    // the constructor returns waits in the listen queue until it is accepted.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpTestServer::~HttpTestServer() {
    stopping_ = true;
    acceptor_.join();
    // The acceptor has stopped, so no worker is added from here on; each
    // serves what is still waiting, then ends.
    {
        // stopping_ was set without this mutex. Taking it here ensures that a worker which has
        // just found nothing to do is really asleep before the notification, and so cannot miss
        // it.
        std::lock_guard lock(poolMutex_);
        wake_.notify_all();
    }
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listener_);
}

void HttpTestServer::route(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    // Affects requests looked up from now on; an answer already under way uses its own copy of the
    // old route.
    routes_[path] = std::move(route);
}

void HttpTestServer::redirect(const std::string& path, const std::string& location, int status) {
    route(path, Route("", status).withHeader("Location", location));
}

std::string HttpTestServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpTestServer::acceptLoop() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, POLL_MS) <= 0) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::lock_guard lock(poolMutex_);
        // With one worker busy and this connection queued, 1 + 1 > 1 starts a second worker. Once
        // both are idle, the next connection gives 0 + 1 > 2, which is false, and one of them
        // takes it.
        pending_.push_back(client);
        // Every waiting connection has a thread of its own to come.
        if (busy_ + pending_.size() > workers_.size())
            workers_.emplace_back([this] { workLoop(); });
        wake_.notify_one();
    }
}

// Holds poolMutex_ except while serving, so that one slow client does not keep the other workers
// or the acceptor waiting.
void HttpTestServer::workLoop() {
    std::unique_lock lock(poolMutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) return;  // stopping, nothing left to serve
        const int client = pending_.front();
        pending_.pop_front();
        // Counted under the same lock as the removal from the queue, so the acceptor never sees a
        // connection that is neither pending nor busy.
        ++busy_;
        lock.unlock();
        serve(client);
        lock.lock();
        --busy_;
    }
}

void HttpTestServer::serve(int client) {
    Request request;
    if (readRequest(client, request)) {
        // "/a?b=1" looks up "/a". Without a "?" find() returns npos and the whole target is the
        // path.
        std::string path = request.target.substr(0, request.target.find('?'));
        Route found;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the answer is sent, so a test that has received its answer finds the
            // request in requests().
            requests_.push_back(request);
            auto it = routes_.find(path);
            if (it != routes_.end()) {
                found = it->second;
            } else {
                found = Route("Not Found", 404);
            }
        }
        if (request.method == "HEAD") {
            // Clearing the body alone would not do: answer() takes the length from repeatedSize
            // first when that is not 0.
            found.body.clear();
            found.repeatedSize = 0;
            found.closeAfter.reset();
        }
        answer(client, found);
    }
    ::shutdown(client, SHUT_WR);
    ::close(client);
}

// Collects bytes until the headers and the announced body are complete. Returns false, and the
// connection closes unanswered, when the client leaves early, the headers grow too long, the
// request line is malformed, the deadline passes or the server stops.
bool HttpTestServer::readRequest(int client, Request& request) {
    const auto deadline = std::chrono::steady_clock::now() + REQUEST_DEADLINE;
    std::string data;
    std::size_t headerEnd = std::string::npos;
    std::size_t bodyLength = 0;
    char buffer[8192];
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line "\r\n\r\n" that ends the headers.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + bodyLength) break;
        pollfd waiting{client, POLLIN, 0};
        if (::poll(&waiting, 1, POLL_MS) <= 0) continue;
        ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        data.append(buffer, std::size_t(got));
        if (headerEnd == std::string::npos) {
            // Searches all data so far, since the blank line may be split between two reads.
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                if (data.size() > MAX_HEADER_BYTES) return false;
                continue;
            }
            // request line, then one header per line
            std::size_t lineEnd = data.find("\r\n");
            std::string line = data.substr(0, lineEnd);
            auto space1 = line.find(' ');
            auto space2 = line.find(' ', space1 + 1);
            if (space1 == std::string::npos || space2 == std::string::npos) return false;
            request.method = line.substr(0, space1);
            // In "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6
            // characters from position 4.
            request.target = line.substr(space1 + 1, space2 - space1 - 1);
            std::size_t at = lineEnd + 2;
            // The last header's line end is the start of the blank line, so next equals headerEnd
            // there and the loop ends. A line without a colon is skipped, and a repeated name
            // keeps its last value.
            while (at < headerEnd) {
                std::size_t next = data.find("\r\n", at);
                std::string header = data.substr(at, next - at);
                auto colon = header.find(':');
                if (colon != std::string::npos)
                    request.headers[lower(trim(header.substr(0, colon)))] =
                        trim(header.substr(colon + 1));
                at = next + 2;
            }
            if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
                bodyLength = std::min<std::size_t>(std::stoull(it->second), MAX_BODY_BYTES);
            }
        }
    }
    // The loop also ends on a stop or at the deadline, so completeness is checked again.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + bodyLength) return false;
    request.body = data.substr(headerEnd + 4, bodyLength);
    return true;
}

void HttpTestServer::answer(int client, const Route& route) {
    std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reason(route.status) +
                       "\r\nConnection: close\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    const uint64_t total = route.repeatedSize != 0 ? route.repeatedSize : route.body.size();
    if (route.framing == Framing::ContentLength)
        head += "Content-Length: " + std::to_string(total) + "\r\n";
    else if (route.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    head += "\r\n";
    if (!sendAll(client, head.data(), head.size())) return;

    // closeAfter shortens what is sent but not the length announced above, which still comes from
    // total.
    const uint64_t limit = std::min<uint64_t>(total, route.closeAfter.value_or(SIZE_MAX));
    const uint64_t piece = route.chunkSize == 0 ? std::max<uint64_t>(limit, 1) : route.chunkSize;
    for (uint64_t at = 0; at < limit;) {
        if (at > 0 && !pause(route.chunkPause)) return;
        // A body of 10 bytes with firstChunkSize 1 and chunkSize 4 goes out as 1, 4, 4 and 1; with
        // closeAfter 6 as 1, 4 and 1.
        const uint64_t want = at == 0 && route.firstChunkSize != 0 ? route.firstChunkSize : piece;
        const uint64_t size = std::min(want, limit - at);
        if (route.framing == Framing::Chunked) {
            char prefix[32];
            // Chunk sizes are hexadecimal: 4096 bytes are announced as "1000".
            int n = std::snprintf(prefix, sizeof prefix, "%llx\r\n", (unsigned long long)size);
            if (!sendAll(client, prefix, std::size_t(n))) return;
        }
        if (!sendBody(client, route, at, size)) return;
        if (route.framing == Framing::Chunked && !sendAll(client, "\r\n", 2)) return;
        at += size;
    }
    // The closing zero chunk is left out when closeAfter cut the body, so that the client can tell
    // it is incomplete.
    if (route.framing == Framing::Chunked && limit == total) sendAll(client, "0\r\n\r\n", 5);
}

bool HttpTestServer::sendBody(int client, const Route& route, uint64_t at, uint64_t size) {
    if (route.repeatedSize == 0) return sendAll(client, route.body.data() + at, size);
    // An empty body cannot be repeated, and the modulo below would divide by zero.
    if (route.body.empty()) return false;
    while (size > 0) {
        // For "abc", at 2 and size 4, the first round sends "c" and the second "abc".
        const std::size_t offset = std::size_t(at % route.body.size());
        const std::size_t part = std::size_t(std::min<uint64_t>(size, route.body.size() - offset));
        if (!sendAll(client, route.body.data() + offset, part)) return false;
        at += part;
        size -= part;
    }
    return true;
}

bool HttpTestServer::sendAll(int client, const char* data, std::size_t size) {
    while (size > 0) {
        if (stopping_) return false;
        pollfd waiting{client, POLLOUT, 0};
        if (::poll(&waiting, 1, POLL_MS) <= 0) continue;
        // MSG_NOSIGNAL turns a connection closed by the client into an error here; otherwise
        // SIGPIPE could end the test process. send() may take only part of the data, hence the
        // loop.
        ssize_t sent = ::send(client, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool HttpTestServer::pause(std::chrono::milliseconds delay) {
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_) return false;
        // Sleeps at most 5 ms at a time, so a long pause does not hold up the destructor.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(5)));
    }
    return !stopping_;
}
