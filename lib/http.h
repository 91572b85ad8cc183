// CHTTP: an HTTP session that sends one request at a time (libcurl).
//
// GETDOCUMENTBYGETORPOST sends a request (GET, POST or another verb) with
// time-outs and default request headers and reports success as a logical
// value and failure as one of six fixed texts in POSTERRORMSG(). The
// response is received and discarded (at most 1 MiB of its body; the rest
// is not waited for); a request counts as sent when the server answered
// with any status.
//
// The session and its connection are kept between calls: further requests
// to the same host reuse the connection, a request to another host opens a
// new one.
//
// Security:
//  - certificates are always verified (peer and host name); an HTTPS server
//    whose certificate the system does not trust is not talked to, and the
//    failure has a text of its own (kErrCertificate);
//  - a user name or password is only ever sent over HTTPS (the secure flag):
//    a session with credentials refuses to connect over plain HTTP;
//  - host, path, verb and headers are checked, so that none of them can
//    change the request line or add header lines of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CHTTP {
public:
    // Request flag: talk HTTPS on port 443.
    static constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x00800000;
    static constexpr std::uint16_t kHttpPort = 80;
    static constexpr std::uint16_t kHttpsPort = 443;

    // The five failure texts.
    static constexpr const char* kErrSession = "Fehler beim Zugriff auf die http-Session";
    static constexpr const char* kErrConnect = "Fehler beim Herstellen der html-Verbindung";
    static constexpr const char* kErrRequest = "Fehler beim Zugriff auf das html-Dokument";
    static constexpr const char* kErrHeaders = "Fehler beim Senden der Header-Informationen";
    static constexpr const char* kErrSend = "Fehler beim Senden der Daten";
    // The server's certificate was not trusted or did not fit the host (a
    // failure of the network gives kErrSend).
    static constexpr const char* kErrCertificate = "Fehler beim Prüfen des Server-Zertifikats";

    // proxy: "" uses no proxy (the environment's proxy variables are not
    // consulted either); otherwise a proxy in libcurl's notation.
    explicit CHTTP(std::string proxy = {}, std::uint16_t port = kHttpPort,
                   std::string userName = {}, std::string password = {});
    ~CHTTP();

    CHTTP(const CHTTP&) = delete;
    CHTTP& operator=(const CHTTP&) = delete;

    // Sends one request to host (a host name or an IPv4/IPv6 address, no
    // scheme, port or path) for object (the path on the server; a missing
    // leading "/" is added). data is the request body (sent when not empty,
    // and as an empty body for "POST"). headers: lines each ending in CR LF;
    // empty gives "Content-Type: application/x-www-form-urlencoded" and
    // "Accept: */*" for the verb "POST" (exact case) and "Accept: */*" for any
    // other. timeoutMs bounds the connection set-up and every wait for the
    // server (sending and receiving; libcurl measures these waits in whole
    // seconds, rounded up); the whole request ends at the latest after
    // timeoutMs plus two such waits, however slowly the server answers. A
    // time-out beyond what can be counted waits as long as can be counted.
    // port: default the session's port. With
    // INTERNET_FLAG_SECURE in flags the request goes to port 443 by HTTPS,
    // and 443 becomes the session's port.
    bool GETDOCUMENTBYGETORPOST(const std::string& host, const std::string& object = {},
                                const std::string& data = {}, const std::string& headers = {},
                                const std::string& verb = "GET", long timeoutMs = 1000,
                                std::optional<std::uint16_t> port = std::nullopt,
                                std::uint32_t flags = 0);

    // The error text of the last request; empty after a success.
    const std::string& POSTERRORMSG() const { return postErrorMsg_; }
    // Stores the text and returns it.
    const std::string& POSTERRORMSG(const std::string& text);

    std::uint16_t port() const { return port_; }
    const std::string& remoteHost() const { return remoteHost_; }
    // The URL of the last request that was opened ("" before the first).
    const std::string& lastUrl() const { return lastUrl_; }
    // The HTTP status of the last answer (0 when none arrived).
    long lastStatus() const { return lastStatus_; }

private:
    bool openSession();

    std::string remoteHost_;
    std::string userName_;
    std::string password_;
    std::string postErrorMsg_;
    std::string proxy_;
    void* session_ = nullptr; // the libcurl handle; it keeps the connection
    bool connected_ = false;
    std::uint16_t port_ = kHttpPort;
    std::string lastUrl_;
    long lastStatus_ = 0;
};
