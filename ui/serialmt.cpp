#include "ui/serialmt.h"

#include "ui/comports.h"

#include "lib/saturating.h"
#include "lib/text.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>

const QEvent::Type CommNotifyEvent::kType =
    static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + SERIALMT::WM_COMMNOTIFY));

struct SERIALMT::WatchData {
    int fd = -1;
    QObject* window = nullptr;
    std::uint32_t mask = 0;
    int wakeFd = -1;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> stopped{true};
    std::atomic<bool> txArmed{false};
    ~WatchData()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaudRates[] = {19200, 9600, 4800, 2400, 1200, 300};
constexpr int kByteSizes[] = {8, 7};
constexpr int kParities[] = {0, 1, 2, 3, 4};
constexpr int kStopBits[] = {0, 2};
constexpr int kTxPollMs = 20; // how often the watch looks again while something is pending

template <std::size_t N>
bool allowed(const int (&list)[N], int value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

speed_t speedOf(int baud)
{
    switch (baud) {
    case 19200: return B19200;
    case 9600: return B9600;
    case 4800: return B4800;
    case 2400: return B2400;
    case 1200: return B1200;
    default: return B300;
    }
}

int bufferSize(int size)
{
    return size < 0 ? 1024 : std::max(size, 16);
}

std::int64_t msUntil(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
}

// A time-out as the port keeps it (32 bits): negative values wait not at
// all; values beyond 32 bits wait as long as the port can, without taking
// the marker value 0xFFFFFFFF, which means something else.
std::uint32_t timeoutValue(std::int64_t ms)
{
    if (ms < 0)
        return 0;
    if (ms > std::int64_t(SERIALMT::kTimeoutMarker))
        return SERIALMT::kTimeoutMarker - 1;
    return static_cast<std::uint32_t>(ms);
}

// The moment `ms` milliseconds from now. A total time-out can exceed what
// the clock counts (0xFFFFFFFE ms per byte asked): it ends at the clock's
// last moment instead of wrapping round into the past.
Clock::time_point after(std::uint64_t ms)
{
    return lsx::momentAfter<Clock>(Clock::now(), ms);
}

SERIALMT::WatchErrorReporter& watchErrorReporter()
{
    static SERIALMT::WatchErrorReporter reporter;
    return reporter;
}

void reportWatchError()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Widgets live on the GUI thread only: the message goes there.
    QMetaObject::invokeMethod(
        app,
        [] {
            const std::string caption = "CommWatchProc Error";
            const std::string text = "SetCommMask failed!";
            if (watchErrorReporter())
                watchErrorReporter()(caption, text);
            else
                QMessageBox::critical(nullptr, QString::fromStdString(caption),
                                      QString::fromStdString(text));
        },
        Qt::QueuedConnection);
}

void post(QObject* window, int event)
{
    if (window)
        QCoreApplication::postEvent(window, new CommNotifyEvent(event));
}

// The watch thread: waits for arrivals and the drained output, posts one
// notification per event, ends on the stop request or when the device goes.
void watchProc(std::shared_ptr<SERIALMT::WatchData> data)
{
    if (::fcntl(data->fd, F_GETFD) < 0) {
        reportWatchError();
        data->stopped = true;
        return;
    }
    data->stopped = false;
    // Characters already waiting when the watch starts count as arrived:
    // the caller cannot tell whether they came just before or just after.
    int lastIn = 0;
    while (!data->stopRequest) {
        const bool dataWaiting = lastIn > 0;
        pollfd fds[2] = {{data->wakeFd, POLLIN, 0}, {data->fd, POLLIN, 0}};
        // While unread characters wait, the device stays readable: look
        // again after a short time instead of waking at once.
        const nfds_t count = !dataWaiting && (data->mask & SERIALMT::EV_RXCHAR) ? 2 : 1;
        const int timeout = dataWaiting || data->txArmed ? kTxPollMs : -1;
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t n = ::read(data->wakeFd, &value, sizeof value);
            if (data->stopRequest)
                break;
        }
        if (count == 2 && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)))
            break; // the device is gone
        int inQueue = 0;
        if (::ioctl(data->fd, FIONREAD, &inQueue) < 0)
            break;
        int event = 0;
        if ((data->mask & SERIALMT::EV_RXCHAR) && inQueue > lastIn)
            event = SERIALMT::EV_RXCHAR;
        lastIn = inQueue;
        if (!event && (data->mask & SERIALMT::EV_TXEMPTY) && data->txArmed) {
            int outQueue = 0;
            if (::ioctl(data->fd, TIOCOUTQ, &outQueue) == 0 && outQueue == 0) {
                data->txArmed = false;
                event = SERIALMT::EV_TXEMPTY;
            }
        }
        if (event)
            post(data->window, event);
    }
    data->stopped = true;
}

} // namespace

SERIALMT::WatchErrorReporter SERIALMT::setWatchErrorReporter(WatchErrorReporter reporter)
{
    WatchErrorReporter previous = std::move(watchErrorReporter());
    watchErrorReporter() = std::move(reporter);
    return previous;
}

SERIALMT::SERIALMT(QObject* window) : window_(window) {}

SERIALMT::~SERIALMT()
{
    DESTROY();
}

void SERIALMT::fail(int code, const char* text)
{
    errorCode_ = code;
    errorDesc_ = text;
}

void SERIALMT::clearError()
{
    errorCode_ = 0;
    errorDesc_.clear();
}

int SERIALMT::GETERROR(std::string& text)
{
    text = errorDesc_;
    errorDesc_.clear();
    const int code = errorCode_;
    errorCode_ = 0;
    return code;
}

bool SERIALMT::checkProtocol(int baud, int bytes, int parity, int stop, const char* prefix,
                             int code)
{
    const std::string p = prefix;
    const char* what = !allowed(kBaudRates, baud)    ? "Baudrate"
                       : !allowed(kByteSizes, bytes) ? "ByteSize"
                       : !allowed(kParities, parity) ? "Parity"
                       : !allowed(kStopBits, stop)   ? "StopBits"
                                                     : nullptr;
    if (!what)
        return true;
    errorCode_ = code;
    errorDesc_ = p + " " + what;
    return false;
}

void SERIALMT::keepTimeouts(std::int64_t readInterval, std::int64_t readMultiplier,
                            std::int64_t readConstant, std::int64_t writeMultiplier,
                            std::int64_t writeConstant)
{
    readInterval_ = timeoutValue(readInterval);
    readMultiplier_ = timeoutValue(readMultiplier);
    readConstant_ = timeoutValue(readConstant);
    writeMultiplier_ = timeoutValue(writeMultiplier);
    writeConstant_ = timeoutValue(writeConstant);
}

bool SERIALMT::setCommState(int baud, int bytes, int parity, int stop, const char* prefix, int code)
{
    termios probe{};
    if (::tcgetattr(fd_, &probe) != 0) {
        fail(code, (std::string(prefix) + " GetCommState").c_str());
        return false;
    }
    if (!applyProtocol(baud, bytes, parity, stop)) {
        fail(code, (std::string(prefix) + " SetCommState").c_str());
        return false;
    }
    return true;
}

bool SERIALMT::applyProtocol(int baud, int bytes, int parity, int stop)
{
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0)
        return false;
    // Raw bytes as through a classic COM port: no line editing, no echo,
    // no translation of line ends; a read returns what has arrived.
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speedOf(baud));
    ::cfsetospeed(&tio, speedOf(baud));
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= bytes == 7 ? CS7 : CS8;
    switch (parity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (stop == 2)
        tio.c_cflag |= CSTOPB;
    return ::tcsetattr(fd_, TCSANOW, &tio) == 0;
}

bool SERIALMT::OPEN(const std::string& port, int baudRate, int byteSize, int parity, int stopBits,
                    std::int64_t readInterval, std::int64_t readMultiplier,
                    std::int64_t readConstant, std::int64_t writeMultiplier,
                    std::int64_t writeConstant, int inputSize, int outputSize)
{
    clearError();
    // The name: blanks off, upper case, at most 6 characters, "COM" and the
    // number 1..256 without leading zeros.
    const std::string name = lsx::asciiUpper(std::string(lsx::trimmed(port, " "))).substr(0, 6);
    const std::string digits = name.size() > 3 ? name.substr(3) : std::string();
    const bool digitsOnly =
        !digits.empty() &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int number = digitsOnly ? std::stoi(digits) : 0;
    if (name.compare(0, 3, "COM") != 0 || !digitsOnly || number < 1 || number > 256) {
        fail(2, "Open Port");
        return false;
    }
    if (!checkProtocol(baudRate, byteSize, parity, stopBits, "Open", 2))
        return false;
    inputSize_ = bufferSize(inputSize);
    outputSize_ = bufferSize(outputSize);

    if (open_)
        CLOSE(); // a second OPEN would otherwise lose the first port's handle
    device_ = comPortDevice(number);
    open_ = true;
    fd_ =
        device_.empty() ? -1 : ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Exclusive: a lock that every instance of the program honours, and the
    // terminal's own exclusive mode against other programs.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        open_ = false;
        fail(2, "Open CreateFile");
        return false;
    }
    ::ioctl(fd_, TIOCEXCL);

    if (::tcflush(fd_, TCIOFLUSH) != 0) {
        fail(2, "Open PurgeComm");
        return false;
    }
    keepTimeouts(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant);
    return setCommState(baudRate, byteSize, parity, stopBits, "Open", 2);
}

bool SERIALMT::CLOSE()
{
    if (!open_)
        return true;
    if (events_)
        DISABLEEVENTS();
    bool ok = true;
    if (::tcflush(fd_, TCIOFLUSH) != 0) {
        // A device that went away cannot be flushed; the handle is released
        // all the same, or it could never be closed.
        fail(6, "PurgeComm");
        ok = false;
    }
    ::ioctl(fd_, TIOCNXCL); // the terminal's exclusive mode ends with the port
    if (::close(fd_) != 0 && ok) {
        fail(6, "CloseHandle");
        ok = false;
    }
    fd_ = -1;
    open_ = false;
    return ok;
}

bool SERIALMT::FLUSH()
{
    if (fd_ < 0 || ::tcflush(fd_, TCIOFLUSH) != 0) {
        fail(5, "PurgeComm");
        return false;
    }
    return true;
}

int SERIALMT::PENDING() const
{
    int waiting = 0;
    if (!open_ || ::ioctl(fd_, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

bool SERIALMT::READ(std::string& out, int count)
{
    clearError();
    if (count < 0 || count > kMaxRead) {
        fail(3, "Read MemAlloc");
        return false;
    }
    if (count == 0)
        return true;
    if (fd_ < 0) {
        fail(3, "Read ReadFile");
        return false;
    }
    std::string buffer(static_cast<std::size_t>(count), '\0');
    std::size_t got = 0;
    bool ok = true;

    const bool atOnce =
        readInterval_ == kTimeoutMarker && readMultiplier_ == 0 && readConstant_ == 0;
    const bool firstByte = readInterval_ == kTimeoutMarker && readMultiplier_ == kTimeoutMarker &&
                           readConstant_ > 0 && readConstant_ < kTimeoutMarker;
    const std::uint64_t total =
        firstByte ? readConstant_
                  : std::uint64_t(readMultiplier_) * std::uint64_t(count) + readConstant_;
    const bool withTotal = firstByte || readMultiplier_ != 0 || readConstant_ != 0;
    const bool withInterval = readInterval_ != 0 && readInterval_ != kTimeoutMarker;
    const Clock::time_point deadline = after(total);
    Clock::time_point lastByte = Clock::now();

    bool saidReadable = false; // poll reported data and the read found none: the end
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + got, buffer.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            lastByte = Clock::now();
            saidReadable = false;
            if (firstByte)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A raw terminal answers 0 when nothing is there; a failed read or
        // a readable device without data means the far end is gone.
        if ((n < 0 && errno != EAGAIN) || (n == 0 && saidReadable)) {
            fail(3, "Read ReadFile");
            ok = false;
            break;
        }
        if (atOnce)
            break;
        std::int64_t wait = -1;
        if (withTotal)
            wait = msUntil(deadline);
        if (withInterval && got > 0) {
            const std::int64_t gap = msUntil(lastByte + std::chrono::milliseconds(readInterval_));
            wait = wait < 0 ? gap : std::min(wait, gap);
        }
        if ((withTotal || (withInterval && got > 0)) && wait <= 0)
            break; // timed out
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<std::int64_t>(wait, 1 << 30)));
        if (ready == 0)
            break; // timed out
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            fail(3, "Read ReadFile");
            ok = false;
            break;
        }
        if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pfd.revents & POLLIN)) {
            fail(3, "Read ReadFile");
            ok = false;
            break;
        }
        saidReadable = (pfd.revents & POLLIN) != 0;
    }
    // What has arrived is kept, also when the read failed afterwards.
    if (got > 0) {
        out.assign(buffer.data(), got);
        if (ok && got < buffer.size()) {
            fail(3, "Read Mem2String");
            ok = false;
        }
    }
    return ok;
}

bool SERIALMT::WRITE(const std::string& text)
{
    writing_ = true;
    clearError();
    bool ok = true;
    if (fd_ < 0) {
        fail(4, "Write WriteFile");
        writing_ = false;
        return false;
    }
    std::uint64_t limit = kWriteWaitMs;
    if (writeMultiplier_ != 0 || writeConstant_ != 0)
        limit = std::min<std::uint64_t>(limit, std::uint64_t(writeMultiplier_) * text.size() +
                                                   writeConstant_);
    const Clock::time_point deadline = after(limit);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            fail(4, "Write WriteFile");
            writing_ = false;
            return false;
        }
        const std::int64_t wait = msUntil(deadline);
        if (wait <= 0)
            break;
        pollfd pfd{fd_, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(wait)) <= 0)
            break;
    }
    if (done != text.size()) {
        // Nothing of this write stays queued behind the caller's back.
        ::tcflush(fd_, TCOFLUSH);
        fail(4, "Write incomplete");
        ok = false;
    }
    if (watch_ && (watch_->mask & EV_TXEMPTY) && done > 0) {
        watch_->txArmed = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(watch_->wakeFd, &one, sizeof one);
    }
    writing_ = false;
    return ok;
}

bool SERIALMT::SETTIMEOUT(std::int64_t readInterval, std::int64_t readMultiplier,
                          std::int64_t readConstant, std::int64_t writeMultiplier,
                          std::int64_t writeConstant)
{
    clearError();
    if (fd_ < 0) {
        fail(10, "SetTimeOut Port not open");
        return false;
    }
    keepTimeouts(readInterval, readMultiplier, readConstant, writeMultiplier, writeConstant);
    return true;
}

bool SERIALMT::SETPROTOKOL(int baudRate, int byteSize, int parity, int stopBits)
{
    clearError();
    if (!checkProtocol(baudRate, byteSize, parity, stopBits, "SetProtokol", 9))
        return false;
    if (fd_ < 0) {
        fail(9, "SetProtokol Port not open");
        return false;
    }
    return setCommState(baudRate, byteSize, parity, stopBits, "SetProtokol", 9);
}

bool SERIALMT::SETBUFFERSIZE(int inputSize, int outputSize)
{
    clearError();
    const int in = bufferSize(inputSize);
    const int out = bufferSize(outputSize);
    if (fd_ < 0) {
        fail(11, "setBufferSize Port not open");
        return false;
    }
    // The terminal driver sizes its own queues; the sizes are kept.
    inputSize_ = in;
    outputSize_ = out;
    return true;
}

bool SERIALMT::ENABLEEVENTS(std::uint32_t mask)
{
    if (events_)
        return false;
    auto data = std::make_shared<WatchData>();
    data->fd = fd_;
    data->window = window_;
    data->mask = mask;
    data->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    data->stopped = false;
    if (data->wakeFd < 0) {
        fail(8, "CreateThread");
        return false;
    }
    try {
        thread_ = std::thread(watchProc, data);
    } catch (const std::system_error&) {
        fail(8, "CreateThread");
        return false;
    }
    watch_ = std::move(data);
    events_ = true;
    return true;
}

bool SERIALMT::DISABLEEVENTS()
{
    if (!events_)
        return true;
    watch_->stopRequest = true;
    const std::uint64_t one = 1;
    if (::write(watch_->wakeFd, &one, sizeof one) != sizeof one) {
        fail(8, "SetCommMask");
        return false;
    }
    // The wake-up ends the thread's wait at once; a thread that does not
    // end within two seconds is left to end on its own (it holds its own
    // share of the data and touches nothing else).
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(2);
    while (!watch_->stopped && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (watch_->stopped)
        thread_.join();
    else
        thread_.detach();
    watch_.reset();
    events_ = false;
    return true;
}

std::vector<std::string> SERIALMT::FINDALLPORTS()
{
    // Probes through a port of its own, so a port this object holds stays
    // open; the error fields take the outcome of the last probe.
    std::vector<std::string> found;
    SERIALMT probe;
    for (const auto& entry : comPortTable()) {
        const std::string name = "COM" + std::to_string(entry.first);
        if (probe.OPEN(name))
            found.push_back(name);
        errorCode_ = probe.errorCode_;
        errorDesc_ = probe.errorDesc_;
        probe.CLOSE(); // also a port whose set-up failed after it was opened
    }
    return found;
}

void SERIALMT::DESTROY()
{
    if (destroyed_)
        return;
    if (events_)
        DISABLEEVENTS();
    if (open_)
        CLOSE();
    destroyed_ = true;
}
