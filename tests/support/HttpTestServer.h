#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Bytes from a fixed seed that vary, so that nothing on the way can squeeze
// a body made of them.
std::string variedBytes(std::size_t size);

// A small HTTP/1.1 server for tests. It listens on 127.0.0.1 on a port the
// system picks, serves only the routes a test gives it, on its own threads, and
// stops in its destructor. Every answer closes its connection. A path without
// a route answers 404 with the body "Not Found".
//
//   HttpTestServer server;
//   server.route("/eng.traineddata",
//                HttpTestServer::Route(bytes).inChunks(4096, std::chrono::milliseconds(1)));
//   server.redirect("/old", "/eng.traineddata");
//   download(server.url("/old"));
//   EXPECT_EQ(server.requests().size(), 2u);
class HttpTestServer {
  public:
    // How the end of the body is told to the client.
    enum class Framing {
        ContentLength,   // a Content-Length header
        CloseDelimited,  // no length: the body ends when the connection closes
        Chunked,         // Transfer-Encoding: chunked, one HTTP chunk per piece
    };

    // One answer. Build it with the constructor and the chainable setters:
    //   HttpTestServer::Route("body").inChunks(4096, std::chrono::milliseconds(1))
    struct Route {
        int status = 200;
        std::string body;
        // Extra response headers, such as Content-Type or Location.
        std::vector<std::pair<std::string, std::string>> headers;
        Framing framing = Framing::ContentLength;
        // 0 sends the body in one write; otherwise in pieces of this many bytes,
        // with chunkPause between them.
        std::size_t chunkSize = 0;
        std::chrono::milliseconds chunkPause{0};
        // When not 0, the first piece has this many bytes, the rest chunkSize.
        std::size_t firstChunkSize = 0;
        // When not 0, the body sent is `body` repeated and cut to this many
        // bytes, made as it goes out and never held whole.
        uint64_t repeatedSize = 0;
        // Closes the connection after this many body bytes, while the headers
        // still announce the whole body: a transfer broken half-way.
        std::optional<std::size_t> closeAfter;

        explicit Route(std::string body = {}, int status = 200)
            : status(status), body(std::move(body)) {}
        Route& withHeader(std::string name, std::string value) {
            headers.emplace_back(std::move(name), std::move(value));
            return *this;
        }
        Route& withFraming(Framing f) {
            framing = f;
            return *this;
        }
        Route& inChunks(std::size_t size, std::chrono::milliseconds pause) {
            chunkSize = size;
            chunkPause = pause;
            return *this;
        }
        Route& startingWith(std::size_t firstPiece) {
            firstChunkSize = firstPiece;
            return *this;
        }
        Route& repeatedTo(uint64_t size) {
            repeatedSize = size;
            return *this;
        }
        Route& closingAfter(std::size_t bytes) {
            closeAfter = bytes;
            return *this;
        }
    };

    struct Request {
        std::string method;
        std::string target;                          // path and query, as sent
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;                            // as long as its Content-Length said
    };

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Adds or replaces the route for a path (the request target without its
    // query). May be called while the server runs.
    void route(const std::string& path, Route route);
    // A route that answers `status` with a Location header to `location`,
    // which may be a path on this server or a full URL.
    void redirect(const std::string& path, const std::string& location, int status = 302);

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string baseUrl() const;
    std::string url(const std::string& path) const { return baseUrl() + path; }
    uint16_t port() const { return port_; }

    // Every request received so far, in arrival order.
    std::vector<Request> requests() const;

  private:
    void acceptLoop();
    void serve(int client);
    bool readRequest(int client, Request& request);
    void answer(int client, const Route& route);
    bool sendAll(int client, const char* data, std::size_t size);
    // Sends the body's bytes [at, at + size), the body repeated where it is.
    bool sendBody(int client, const Route& route, uint64_t at, uint64_t size);
    // Waits until the pause has passed or the server stops; false on stop.
    bool pause(std::chrono::milliseconds delay);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Route> routes_;
    std::vector<Request> requests_;
    // Connections are served by a pool that grows to the most connections
    // open at once and no further: a thread per connection would leave glibc
    // a cache of their stacks, which a long test would see as its memory.
    void workLoop();
    std::mutex poolMutex_;
    std::condition_variable wake_;
    std::deque<int> pending_;
    std::size_t busy_ = 0;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};
