/*
 * Exercises the CHTTP client against servers that run on background threads inside the test
 * process and listen on free loopback ports. LoopbackServer polls its listener and all open
 * clients. It parses each complete request head, plus any Content-Length body, into a Request
 * record kept under a mutex. It answers each one with a fixed 200 reply unless it was made silent.
 * OneConnectionServer accepts a single connection, consumes the request head and hands the socket
 * to a part supplied by the test, which scripts the answer. Both servers stop when their
 * destructor sets stop_ and joins the thread, which the 20 ms poll waits keep prompt.
 */
#include "lib/http.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include "tests/common/run_program.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A tiny HTTP/1.1 server on 127.0.0.1 for the tests: it records every
// request and answers "200 OK" (or stays silent), keeping connections open.
class LoopbackServer {
public:
    // One parsed request; connection is the number of the accepted connection it came in on, so
    // tests can tell whether two requests shared a connection.
    struct Request {
        int connection = 0;
        std::string method;
        std::string target;
        std::vector<std::string> headers; // "Name: value" lines as received
        std::string body;

        bool hasHeader(const std::string& line) const
        {
            for (const std::string& h : headers)
                if (h == line)
                    return true;
            return false;
        }
        // Matches the name case-insensitively only when a colon follows it directly: "Accept"
        // matches "accept: x" but not "Accept-Language: de", because h[6] is '-' there.
        bool hasHeaderNamed(const std::string& name) const
        {
            for (const std::string& h : headers)
                if (h.size() > name.size() && h[name.size()] == ':' &&
                    strncasecmp(h.c_str(), name.c_str(), name.size()) == 0)
                    return true;
            return false;
        }
    };

    explicit LoopbackServer(bool silent = false) : silent_(silent)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, read back by getsockname below, so servers in
        // several tests never collide.
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread starts last because serve() uses listener_ from its first round.
        thread_ = std::thread([this] { serve(); });
    }
    // serve() sees stop_ within one 20 ms poll; the join comes before closing sockets so the
    // thread no longer touches clients_ or listener_.
    ~LoopbackServer()
    {
        stop_ = true;
        thread_.join();
        for (const Client& client : clients_)
            ::close(client.fd);
        ::close(listener_);
    }

    std::uint16_t port() const { return port_; }
    // Counts accepted connections, not requests; tests use it to check connection reuse or that
    // nothing connected at all.
    int connections() const { return connections_; }
    // Returns a copy under the mutex because the server thread may append at the same time.
    std::vector<Request> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // fd turns -1 once closed; id is the 1-based connection number; buffer holds bytes read but
    // not yet consumed as a request.
    struct Client {
        int fd;
        int id;
        std::string buffer;
    };

    void serve()
    {
        while (!stop_) {
            // Rebuilt each round with the listener at index 0 and clients_[i-1] at index i. A
            // client accepted in this round is appended after fds was built, so it joins only next
            // round and the mapping below stays valid.
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const Client& client : clients_)
                fds.push_back({client.fd, POLLIN, 0});
            // A time-out or error just loops back to check stop_.
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    clients_.push_back({fd, ++connections_, {}});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                // POLLHUP is read too, so a peer that closed yields 0 and gets closed below.
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                Client& client = clients_[i - 1];
                char chunk[4096];
                const ssize_t got = ::read(client.fd, chunk, sizeof chunk);
                // 0 means the peer closed, negative an error; the fd is set to -1 instead of
                // erasing now so that clients_[i-1] keeps matching fds[i] for the rest of the
                // loop.
                if (got <= 0) {
                    ::close(client.fd);
                    client.fd = -1;
                    continue;
                }
                client.buffer.append(chunk, static_cast<std::size_t>(got));
                // One read may bring several requests, so parsing repeats until no complete one is
                // left.
                while (takeRequest(client)) {
                }
            }
            std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
        }
    }

    // Parses one complete request from the client's buffer and answers it.
    bool takeRequest(Client& client)
    {
        // Without the blank line the head is incomplete; the buffer is kept for the next read.
        const std::size_t end = client.buffer.find("\r\n\r\n");
        if (end == std::string::npos)
            return false;
        Request request;
        request.connection = client.id;
        std::size_t contentLength = 0;
        std::size_t lineStart = 0;
        bool first = true;
        while (lineStart < end) {
            // Always found: the head's closing CRLF lies at end, so a line never runs past it.
            const std::size_t lineEnd = client.buffer.find("\r\n", lineStart);
            const std::string line = client.buffer.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            if (first) {
                // For "GET /doc HTTP/1.1", a is 3 and b is 8, giving method "GET" and target
                // substr(4, 4) = "/doc".
                const std::size_t a = line.find(' ');
                const std::size_t b = line.find(' ', a + 1);
                request.method = line.substr(0, a);
                request.target = line.substr(a + 1, b - a - 1);
                first = false;
                continue;
            }
            request.headers.push_back(line);
            // 15 is the length of "Content-Length:"; stoul skips the blanks after the colon.
            if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
                contentLength = std::stoul(line.substr(15));
        }
        // Body not fully here yet: nothing is consumed and the head is parsed again after more
        // bytes arrive. With end 40 and length 7, 51 bytes are needed.
        if (client.buffer.size() < end + 4 + contentLength)
            return false;
        request.body = client.buffer.substr(end + 4, contentLength);
        // Drops the consumed request so the next call starts at the following one.
        client.buffer.erase(0, end + 4 + contentLength);
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        // A silent server records the request but never answers, for the time-out tests.
        if (!silent_) {
            static const std::string answer =
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
            [[maybe_unused]] ssize_t sent = ::write(client.fd, answer.data(), answer.size());
        }
        return true;
    }

    bool silent_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    // Written by the destructor on the test thread and read by serve() on the server thread.
    std::atomic<bool> stop_{false};
    // Incremented on the server thread, read by connections() on the test thread.
    std::atomic<int> connections_{0};
    // Touched only by the server thread while it runs, so no lock; the destructor reads it after
    // the join.
    std::vector<Client> clients_;
    // Guards requests_ only.
    std::mutex mutex_;
    std::vector<Request> requests_;
};

// A loopback port on which nobody listens.
std::uint16_t closedPort()
{
    // Binds port 0 to obtain a free port number, then closes the socket so nothing listens there
    // and a connection to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Every case goes through the same session to the same server, and back() is the request recorded
// last. The table shows that headers passed by the caller take the place of the default Accept
// line.
TEST(HttpRequest, DefaultHeadersDependOnTheVerb)
{
    struct Case {
        const char* verb;
        const char* data;
        const char* headers;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"GET", "", "", {"Accept: */*"}, {"Content-Type"}},
        {"POST",
         "a=1&b=2",
         "",
         {"Content-Type: application/x-www-form-urlencoded", "Accept: */*", "Content-Length: 7"},
         {}},
        // The verb is matched with its case: "post" is another verb.
        {"post", "a=1", "", {"Accept: */*"}, {"Content-Type"}},
        {"PUT", "x", "X-Probe: 1\r\n\r\n", {"X-Probe: 1"}, {"Accept", "Content-Type"}},
    };
    LoopbackServer server;
    CHTTP session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        ASSERT_TRUE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/doc", c.data, c.headers, c.verb,
                                                   2000, server.port()));
        EXPECT_EQ(session.POSTERRORMSG(), "");
        EXPECT_EQ(session.lastStatus(), 200);
        const LoopbackServer::Request request = server.requests().back();
        EXPECT_EQ(request.method, c.verb);
        EXPECT_EQ(request.target, "/doc");
        EXPECT_EQ(request.body, c.data);
        for (const std::string& line : c.present)
            EXPECT_TRUE(request.hasHeader(line)) << line;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(request.hasHeaderNamed(name)) << name;
    }
}

// The port given to the constructor is used when the call names none.
TEST(HttpRequest, KeepsTheConnectionForTheSameHostOnly)
{
    LoopbackServer server;
    CHTTP session("", server.port());
    EXPECT_TRUE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "a"));
    EXPECT_TRUE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "b"));
    EXPECT_EQ(server.connections(), 1);
    // The object "a" arrives as "/a".
    EXPECT_EQ(server.requests().front().target, "/a");

    // Another host name opens a new connection even though it reaches the same server.
    EXPECT_TRUE(session.GETDOCUMENTBYGETORPOST("localhost", "c"));
    EXPECT_EQ(session.remoteHost(), "localhost");
    EXPECT_EQ(server.connections(), 2);
}

// A refused connection reports kErrSend, whereas inputs refused before any connection is made
// report kErrConnect.
TEST(HttpRequest, FailureTextsAndRecovery)
{
    LoopbackServer server;
    CHTTP session;
    EXPECT_FALSE(
        session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", 1000, closedPort()));
    EXPECT_EQ(session.POSTERRORMSG(), CHTTP::kErrSend);
    // The next successful request clears the text.
    EXPECT_TRUE(
        session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", 1000, server.port()));
    EXPECT_EQ(session.POSTERRORMSG(), "");
}

// The request reaches the server (one record) but no answer comes, so the 200 ms limit must end
// the call; 10 s is only a generous upper bound.
TEST(HttpRequest, SilentServerTimesOut)
{
    LoopbackServer silent(true);
    CHTTP session;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(
        session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", 200, silent.port()));
    EXPECT_EQ(session.POSTERRORMSG(), CHTTP::kErrSend);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(silent.requests().size(), 1u);
}

// The secure flag overrides both the call's port 80 and the constructor's 8080.
TEST(HttpRequest, SecureFlagTurnsToPort443)
{
    CHTTP session("", 8080);
    // Nothing answers HTTPS on the loopback's port 443 in the tests.
    EXPECT_FALSE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/x", "", "", "GET", 500, 80,
                                                CHTTP::INTERNET_FLAG_SECURE));
    EXPECT_EQ(session.port(), 443);
    EXPECT_EQ(session.lastUrl(), "https://127.0.0.1:443/x");
    EXPECT_EQ(session.POSTERRORMSG(), CHTTP::kErrSend);
}

// Refused before connecting; the pause gives the server thread time to accept anything that might
// have arrived, so a count of 0 means something.
TEST(HttpRequest, CredentialsAreNeverSentOverPlainHttp)
{
    LoopbackServer server;
    CHTTP session("", server.port(), "anna", "secret");
    EXPECT_FALSE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/"));
    EXPECT_EQ(session.POSTERRORMSG(), CHTTP::kErrConnect);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.connections(), 0);
}

// Each case is refused before connecting, with a text chosen by the part at fault: the host gives
// kErrConnect, object or verb kErrRequest, headers kErrHeaders. Each case uses a fresh session.
TEST(HttpRequest, InputsThatWouldChangeTheRequestAreRefused)
{
    struct Case {
        const char* host;
        const char* object;
        const char* headers;
        const char* verb;
        const char* error;
    };
    const Case cases[] = {
        {"", "/", "", "GET", CHTTP::kErrConnect},
        {"evil.example/x?", "/", "", "GET", CHTTP::kErrConnect},
        {"user@127.0.0.1", "/", "", "GET", CHTTP::kErrConnect},
        {"127.0.0.1", "/a b", "", "GET", CHTTP::kErrRequest},
        {"127.0.0.1", "/a\r\nX-Evil: 1", "", "GET", CHTTP::kErrRequest},
        {"127.0.0.1", "/", "", "GET /other", CHTTP::kErrRequest},
        {"127.0.0.1", "/", "no colon here\r\n\r\n", "GET", CHTTP::kErrHeaders},
        {"127.0.0.1", "/", "X-A: 1\nX-Evil: 2\r\n\r\n", "GET", CHTTP::kErrHeaders},
    };
    LoopbackServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + c.object + " " + c.verb);
        CHTTP session("", server.port());
        EXPECT_FALSE(session.GETDOCUMENTBYGETORPOST(c.host, c.object, "", c.headers, c.verb));
        EXPECT_EQ(session.POSTERRORMSG(), c.error);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.connections(), 0);
}

// A server for one connection that reads the request head and then plays
// its part on the socket; it ends when the part returns or the client has
// gone.
class OneConnectionServer {
public:
    using Part = std::function<void(int fd, const std::atomic<bool>& stop)>;

    // Backlog 1: this server serves a single connection only.
    explicit OneConnectionServer(Part part)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // The thread waits in 20 ms polls until a client connects or the destructor sets stop_.
        thread_ = std::thread([this, part = std::move(part)] {
            pollfd pfd{listener_, POLLIN, 0};
            while (!stop_ && ::poll(&pfd, 1, 20) <= 0) {
            }
            // Stopped before any client came: nothing to accept.
            if (stop_)
                return;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            std::string head;
            char c;
            // One byte at a time, so nothing after the head is consumed; the loop also ends when
            // the client closes or read fails.
            while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1)
                head += c;
            // The part receives stop_ so that endless answers end once the destructor runs; the
            // join waits for the part to return.
            part(fd, stop_);
            ::close(fd);
        });
    }
    ~OneConnectionServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Writes all bytes unless the client has gone; false then.
bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // 0 counts as failure too, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// An answer whose body trickles without end, a byte every 100 ms (above the
// low-speed limit): the request still ends after its overall deadline, and
// the answer counts.
TEST(HttpRequest, ATricklingAnswerEndsAtTheOverallDeadline)
{
    // The announced length is far more than will ever be sent, so the body never completes by
    // itself.
    OneConnectionServer server([](int fd, const std::atomic<bool>& stop) {
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n"))
            return;
        while (!stop && sendAll(fd, "x"))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    CHTTP session;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(
        session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", 500, server.port()));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(session.lastStatus(), 200);
    EXPECT_GE(took, std::chrono::milliseconds(2000)); // 500 ms and two waits of 1 s
    EXPECT_LT(took, std::chrono::milliseconds(4500));
}

// A time-out near the largest value means "wait long": a server that
// thinks for 1.5 s before it answers is waited for, as the sums of the
// waits stop at the largest value instead of wrapping round to short ones.
TEST(HttpRequest, TimeOutsNearTheLargestValueWaitLong)
{
    for (const long timeout : {LONG_MAX, LONG_MAX - 998}) {
        SCOPED_TRACE(timeout);
        OneConnectionServer server([](int fd, const std::atomic<bool>& stop) {
            const auto answerAt =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            // Checks stop_ every 20 ms so the destructor is not held for the full 1.5 s.
            while (!stop && std::chrono::steady_clock::now() < answerAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        });
        CHTTP session;
        EXPECT_TRUE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", timeout,
                                                   server.port()));
        EXPECT_EQ(session.POSTERRORMSG(), "");
        EXPECT_EQ(session.lastStatus(), 200);
    }
}

// A body of 4 GB is not received in full: the transfer stops after 1 MiB
// (what the socket buffers hold comes on top).
TEST(HttpRequest, AHugeAnswerIsNotReceivedInFull)
{
    // Shared with the server thread and read after the call returns, hence atomic.
    std::atomic<std::uint64_t> sent{0};
    OneConnectionServer server([&sent](int fd, const std::atomic<bool>& stop) {
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n"))
            return;
        // Blocks of 64 KiB.
        const std::string block(1 << 16, '0');
        // At most 1 GiB, so that a client without a limit cannot keep the
        // test for long.
        while (!stop && sent < (std::uint64_t{1} << 30) && sendAll(fd, block))
            sent += block.size();
    });
    CHTTP session;
    EXPECT_TRUE(
        session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", 5000, server.port()));
    EXPECT_EQ(session.lastStatus(), 200);
    // Lets the server finish the send in progress before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // 64 MiB lies far above 1 MiB plus socket buffers and far below the 1 GiB cap, so it separates
    // a limited client from one without a limit.
    EXPECT_LT(sent.load(), std::uint64_t{64} << 20);
}

// A server whose certificate is not trusted (here: a self-signed one behind
// a proxy's tunnel) gets its own text, not that of a failed network.
TEST(HttpRequest, AnUntrustedCertificateHasItsOwnText)
{
    // The process id keeps folders of concurrent runs apart.
    const std::string folder = ::testing::TempDir() + "lsx-http-tls-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string key = folder + "/key.pem", certificate = folder + "/cert.pem";
    const lsxtest::ProgramRun made =
        lsxtest::runProgram({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                             key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                             "-addext", "subjectAltName=IP:127.0.0.1"});
    // Skips when the openssl tool cannot run here.
    if (!made.succeeded())
        GTEST_SKIP() << "openssl cannot make a certificate here";

    std::atomic<bool> handshakeStarted{false};
    // Plays a proxy: it accepts the tunnel request with a 200, then runs the server side of a TLS
    // handshake on the same socket with the self-signed certificate.
    OneConnectionServer proxy([&](int fd, const std::atomic<bool>&) {
        if (!sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n"))
            return;
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(context, certificate.c_str(), SSL_FILETYPE_PEM) == 1 &&
            SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) == 1) {
            SSL* tls = SSL_new(context);
            SSL_set_fd(tls, fd);
            handshakeStarted = true;
            SSL_accept(tls); // the client gives up on the certificate
            SSL_free(tls);
        }
        SSL_CTX_free(context);
    });
    // The session is given the proxy's address.
    CHTTP session("http://127.0.0.1:" + std::to_string(proxy.port()));
    EXPECT_FALSE(session.GETDOCUMENTBYGETORPOST("127.0.0.1", "/", "", "", "GET", 5000, 443,
                                                CHTTP::INTERNET_FLAG_SECURE));
    // Proves the failure came after the tunnel stood, during the certificate check.
    EXPECT_TRUE(handshakeStarted);
    EXPECT_EQ(session.POSTERRORMSG(), CHTTP::kErrCertificate);
    // The two texts must differ, or the check above would prove nothing.
    EXPECT_STRNE(CHTTP::kErrCertificate, CHTTP::kErrSend);
    std::filesystem::remove_all(folder);
}

TEST(HttpRequest, ErrorTextCanBeSet)
{
    CHTTP session;
    // Setting returns the new text, and later calls without an argument keep it.
    EXPECT_EQ(session.POSTERRORMSG("Eigener Text"), "Eigener Text");
    EXPECT_EQ(session.POSTERRORMSG(), "Eigener Text");
}

} // namespace
