#include "lib/http.h"
#include "lib/saturating.h"
#include "lib/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUserAgent = "Lattisculpt";

CURL* handle(void* session)
{
    return static_cast<CURL*>(session);
}

bool isTokenChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A host name, an IPv4 address or an IPv6 address (bare or in brackets);
// anything that could add a scheme, user, port or path is refused.
// Returns the host as it goes into a URL, or "" when it is not acceptable.
std::string urlHost(std::string_view host)
{
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() > 253)
        return {};
    bool colon = false;
    for (char c : host) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == ':')
            colon = true;
        else if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                   c == '.' || c == '-' || c == '_'))
            return {};
    }
    if (colon) {
        for (char c : host)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'))
                return {};
        return "[" + std::string(host) + "]";
    }
    return std::string(host);
}

// The path on the server, with a leading "/"; "" when it holds blanks or
// control characters (which would change the request line).
std::string urlPath(std::string_view object)
{
    for (char c : object) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return {};
    }
    if (object.empty() || object.front() != '/')
        return "/" + std::string(object);
    return std::string(object);
}

// Splits a CR LF header block into its lines; false when a line is not
// "name: value" or holds a stray CR or LF.
bool headerLines(std::string_view block, std::vector<std::string>& lines)
{
    while (!block.empty()) {
        const std::size_t end = block.find("\r\n");
        const std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
        if (line.empty())
            continue;
        if (line.find_first_of("\r\n") != std::string_view::npos)
            return false;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return false;
        lines.emplace_back(line);
    }
    return true;
}

bool hasHeader(const std::vector<std::string>& lines, std::string_view name)
{
    for (const std::string& line : lines) {
        if (line.size() <= name.size() || line[name.size()] != ':')
            continue;
        if (lsx::sameIgnoringCase(std::string_view(line).substr(0, name.size()), name))
            return true;
    }
    return false;
}

// The body of an answer is not read, only received and dropped; past this
// many bytes the transfer stops (a request counts as sent once the server
// answered, so the rest would be waited for in vain).
constexpr std::uint64_t kMaxBody = std::uint64_t{1} << 20;

std::size_t discardBody(char*, std::size_t size, std::size_t count, void* received)
{
    auto& total = *static_cast<std::uint64_t*>(received);
    total += size * count;
    return total > kMaxBody ? 0 : size * count;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
    bool add(const std::string& line)
    {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next)
            return false;
        list = next;
        return true;
    }
};

} // namespace

CHTTP::CHTTP(std::string proxy, std::uint16_t port, std::string userName, std::string password)
    : userName_(std::move(userName)), password_(std::move(password)), proxy_(std::move(proxy)),
      port_(port)
{}

CHTTP::~CHTTP()
{
    if (session_)
        curl_easy_cleanup(handle(session_));
}

const std::string& CHTTP::POSTERRORMSG(const std::string& text)
{
    postErrorMsg_ = text;
    return postErrorMsg_;
}

bool CHTTP::openSession()
{
    static std::once_flag once;
    static bool globalOk = false;
    std::call_once(once, [] { globalOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    if (!globalOk)
        return false;
    session_ = curl_easy_init();
    return session_ != nullptr;
}

bool CHTTP::GETDOCUMENTBYGETORPOST(const std::string& host, const std::string& object,
                                   const std::string& data, const std::string& headers,
                                   const std::string& verb, long timeoutMs,
                                   std::optional<std::uint16_t> port, std::uint32_t flags)
{
    bool result = false;
    postErrorMsg_.clear();
    lastStatus_ = 0;

    const bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
    std::uint16_t requestPort = port.value_or(port_);
    if (secure) {
        requestPort = kHttpsPort;
        port_ = kHttpsPort;
    }

    if (!session_ && !openSession()) {
        postErrorMsg_ = kErrSession;
        return false;
    }

    // The connection: libcurl keeps it in the session handle and reuses it
    // for the same host and port. Credentials never travel in the clear.
    const std::string hostInUrl = urlHost(host);
    const bool credentials = !userName_.empty() || !password_.empty();
    if (!connected_ || host != remoteHost_) {
        remoteHost_ = host;
        connected_ = !hostInUrl.empty();
    }
    if (!connected_ || (credentials && !secure)) {
        postErrorMsg_ = kErrConnect;
        return false;
    }

    // The request.
    CURL* curl = handle(session_);
    curl_easy_reset(curl); // options only: open connections stay
    const std::string path = urlPath(object);
    if (path.empty() || !isToken(verb)) {
        postErrorMsg_ = kErrRequest;
        return false;
    }
    lastUrl_ = std::string(secure ? "https://" : "http://") + hostInUrl + ":" +
               std::to_string(requestPort) + path;

    std::string headerBlock = headers;
    if (headerBlock.empty())
        headerBlock = verb == "POST"
                          ? "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\n\r\n"
                          : "Accept: */*\r\n\r\n";
    std::vector<std::string> lines;
    HeaderList list;
    bool headersOk = headerLines(headerBlock, lines);
    if (headersOk) {
        // libcurl adds headers of its own for a body; only the caller's
        // headers are to be sent.
        if (!hasHeader(lines, "Content-Type"))
            lines.emplace_back("Content-Type:");
        if (!hasHeader(lines, "Accept"))
            lines.emplace_back("Accept:");
        lines.emplace_back("Expect:");
        for (const std::string& line : lines)
            headersOk = headersOk && list.add(line);
    }
    if (!headersOk) {
        postErrorMsg_ = kErrHeaders;
        return false;
    }

    const long timeout = std::max(1L, timeoutMs);
    // Whole seconds, rounded up (without adding to a time-out that may be
    // near the largest value); libcurl takes them times 1000 in a long, so
    // they stay below the point where that product would wrap round.
    const long waitSeconds =
        std::min(LONG_MAX / 1000, timeout / 1000 + (timeout % 1000 != 0 ? 1 : 0));
    // The whole request: the connection set-up, one wait for sending and
    // one for receiving, so that a server trickling an endless answer
    // cannot hold the caller. A time-out near the largest value waits as
    // long as it can instead of wrapping round.
    const long overallMs = lsx::saturatingAdd(timeout, lsx::saturatingMultiply(waitSeconds, 2000L));
    std::uint64_t received = 0;
    bool optionsOk =
        curl_easy_setopt(curl, CURLOPT_URL, lastUrl_.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http") == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy_.c_str()) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.list) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, waitSeconds) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, overallMs) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody) == CURLE_OK &&
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received) == CURLE_OK;
    if (optionsOk && secure && credentials) {
        optionsOk = curl_easy_setopt(curl, CURLOPT_USERNAME, userName_.c_str()) == CURLE_OK &&
                    curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str()) == CURLE_OK;
    }
    if (optionsOk) {
        if (!data.empty() || verb == "POST") {
            optionsOk = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                         static_cast<curl_off_t>(data.size())) == CURLE_OK &&
                        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, data.c_str()) == CURLE_OK;
        }
        if (verb == "HEAD")
            optionsOk = optionsOk && curl_easy_setopt(curl, CURLOPT_NOBODY, 1L) == CURLE_OK;
        else if (verb != "GET" || !data.empty())
            optionsOk = optionsOk &&
                        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str()) == CURLE_OK;
    }
    if (!optionsOk) {
        postErrorMsg_ = kErrSend;
        return false;
    }

    const CURLcode sent = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &lastStatus_);
    // A body cut at its size limit or at the overall deadline still
    // followed an answer.
    const bool answered =
        lastStatus_ > 0 && (sent == CURLE_WRITE_ERROR || sent == CURLE_OPERATION_TIMEDOUT);
    if (sent == CURLE_OK || answered) {
        result = true;
    } else {
        lastStatus_ = 0;
        postErrorMsg_ = sent == CURLE_PEER_FAILED_VERIFICATION || sent == CURLE_SSL_ISSUER_ERROR
                            ? kErrCertificate
                            : kErrSend;
    }
    // The header list dies with this call: libcurl must not keep a pointer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    return result;
}
