// Serial port against pseudo-terminals: the test holds the far (master) end
// and exchanges real bytes with the port.
#include "ui/comports.h"
#include "ui/serialmt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// One pseudo-terminal: the far end and the device path of the near end.
class Pty {
public:
    Pty()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = name;
            ::close(slave_); // the port opens it by name
            slave_ = -1;
        }
    }
    ~Pty() { closeFarEnd(); }
    const std::string& path() const { return path_; }
    void send(const std::string& bytes) const
    {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Reads what arrives within the time.
    std::string receive(int waitMs = 500) const
    {
        std::string got;
        pollfd pfd{master_, POLLIN, 0};
        while (::poll(&pfd, 1, waitMs) > 0) {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, std::size_t(n));
            waitMs = 50;
        }
        return got;
    }
    void closeFarEnd()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Maps COM names to devices for one test.
class PortTable {
public:
    explicit PortTable(const std::string& table) { ::setenv("LSX_COMPORTS", table.c_str(), 1); }
    ~PortTable() { ::unsetenv("LSX_COMPORTS"); }
};

std::string errorOf(SERIALMT& port)
{
    std::string text;
    const int code = port.GETERROR(text);
    return std::to_string(code) + " " + text;
}

TEST(ComPorts, TableParsing)
{
    const auto table =
        parseComPortTable(" com7 = /dev/pts/3 ;COM1=/dev/ttyUSB0;bad;COM0=/x;COM300=/y;LPT1=/z");
    EXPECT_EQ(table, (std::map<int, std::string>{{1, "/dev/ttyUSB0"}, {7, "/dev/pts/3"}}));
    PortTable ports("COM2=/dev/null");
    EXPECT_EQ(comPortDevice(2), "/dev/null");
    EXPECT_EQ(comPortDevice(1), "");
}

TEST(SerialPort, NamesAndProtocolAreChecked)
{
    const struct {
        std::string port;
        int baud, bytes, parity, stop;
        const char* error;
    } cases[] = {
        {"COM0", 9600, 8, 0, 0, "2 Open Port"},     {"COM257", 9600, 8, 0, 0, "2 Open Port"},
        {"COM", 9600, 8, 0, 0, "2 Open Port"},      {"COMX", 9600, 8, 0, 0, "2 Open Port"},
        {"LPT1", 9600, 8, 0, 0, "2 Open Port"},     {"COM3", 38400, 8, 0, 0, "2 Open Baudrate"},
        {"COM3", 600, 8, 0, 0, "2 Open Baudrate"},  {"COM3", 9600, 5, 0, 0, "2 Open ByteSize"},
        {"COM3", 9600, 6, 0, 0, "2 Open ByteSize"}, {"COM3", 9600, 8, 5, 0, "2 Open Parity"},
        {"COM3", 9600, 8, 0, 1, "2 Open StopBits"},
    };
    PortTable ports("");
    for (const auto& c : cases) {
        SERIALMT port;
        EXPECT_FALSE(port.OPEN(c.port, c.baud, c.bytes, c.parity, c.stop)) << c.port;
        EXPECT_EQ(errorOf(port), c.error) << c.port;
        EXPECT_FALSE(port.ISOPEN());
    }
}

TEST(SerialPort, MissingDeviceAndUnopenedPort)
{
    PortTable ports("COM9=/nonexistent/tty");
    SERIALMT port;
    EXPECT_FALSE(port.OPEN("COM9"));
    EXPECT_EQ(errorOf(port), "2 Open CreateFile");
    EXPECT_FALSE(port.OPEN("COM8")); // not in the table
    EXPECT_EQ(port.ERRORDESC(), "Open CreateFile");
    EXPECT_FALSE(port.SETTIMEOUT());
    EXPECT_EQ(errorOf(port), "10 SetTimeOut Port not open");
    EXPECT_FALSE(port.SETPROTOKOL());
    EXPECT_EQ(errorOf(port), "9 SetProtokol Port not open");
    EXPECT_FALSE(port.SETBUFFERSIZE());
    EXPECT_EQ(errorOf(port), "11 setBufferSize Port not open");
    EXPECT_EQ(errorOf(port), "0 "); // handed out once
    EXPECT_EQ(port.PENDING(), 0);
    EXPECT_TRUE(port.CLOSE());
}

// Time-outs beyond what the port or the clock can hold wait as long as they
// can: a 64-bit constant is not cut to its low 32 bits (2^32 + 50 ms is no
// 50 ms wait), and a total of 0xFFFFFFFE ms per byte for a large read does
// not wrap round into the past (which returned at once).
TEST(SerialPort, HugeTimeOutsSaturateInsteadOfWrapping)
{
    Pty far;
    PortTable ports("COM7=" + far.path());
    SERIALMT port;
    ASSERT_TRUE(port.OPEN("COM7")) << port.ERRORDESC();
    const struct {
        std::int64_t interval, multiplier, constant;
        int count;
        const char* expected;
    } cases[] = {
        {0, 0, (std::int64_t{1} << 32) + 50, 3, "abc"},
        {0, SERIALMT::kTimeoutMarker, SERIALMT::kTimeoutMarker, 3, "abc"},
        // An interval ends this read; its total would outlast the clock.
        {100, SERIALMT::kTimeoutMarker - 1, 0, SERIALMT::kMaxRead, "abc"},
        {100, std::int64_t{1} << 40, std::int64_t{1} << 40, SERIALMT::kMaxRead, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiplier);
        ASSERT_TRUE(port.SETTIMEOUT(c.interval, c.multiplier, c.constant));
        std::thread sender([&far] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            far.send("abc");
        });
        std::string got;
        port.READ(got, c.count);
        sender.join();
        EXPECT_EQ(got, c.expected);
    }
}

TEST(SerialPort, BytesBothWays)
{
    Pty far;
    PortTable ports("COM7=" + far.path() + ";COM123=" + far.path());
    SERIALMT port;
    ASSERT_TRUE(port.OPEN(" com007 ")) << port.ERRORDESC();
    EXPECT_TRUE(port.ISOPEN());
    EXPECT_EQ(port.device(), far.path());
    EXPECT_TRUE(port.WRITE("abc\r\n\x01"));
    EXPECT_EQ(far.receive(), "abc\r\n\x01"); // raw: nothing translated

    // Four of ten bytes before the time-out: kept, reported as short.
    far.send("wxyz");
    std::string got = "old";
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(port.READ(got, 10));
    EXPECT_EQ(got, "wxyz");
    EXPECT_EQ(errorOf(port), "3 Read Mem2String");
    EXPECT_GE(clock.elapsed(), 140); // 5 ms per byte asked + 100 ms
    EXPECT_LT(clock.elapsed(), 1000);

    // Nothing arrives: true, the variable unchanged.
    got = "old";
    EXPECT_TRUE(port.READ(got, 3));
    EXPECT_EQ(got, "old");

    // A whole read returns as soon as the bytes are there.
    port.SETTIMEOUT(0, 0, 5000);
    far.send("12345");
    clock.restart();
    EXPECT_TRUE(port.READ(got, 5));
    EXPECT_EQ(got, "12345");
    EXPECT_LT(clock.elapsed(), 1000);
    // Interval 0xFFFFFFFF with no totals: what is there, at once.
    port.SETTIMEOUT(SERIALMT::kTimeoutMarker, 0, 0);
    far.send("q");
    ::usleep(20000);
    EXPECT_EQ(port.PENDING(), 1);
    got.clear();
    EXPECT_FALSE(port.READ(got, 4));
    EXPECT_EQ(got, "q");
    // Lengths that cannot be read.
    EXPECT_FALSE(port.READ(got, -1));
    EXPECT_EQ(errorOf(port), "3 Read MemAlloc");
    EXPECT_TRUE(port.READ(got, 0));

    EXPECT_TRUE(port.SETPROTOKOL(19200, 7, 2, 2));
    EXPECT_FALSE(port.SETPROTOKOL(9600, 8, 0, 1));
    EXPECT_EQ(errorOf(port), "9 SetProtokol StopBits");
    EXPECT_TRUE(port.SETBUFFERSIZE(3, -1));
    EXPECT_EQ(port.inputSize(), 16);
    EXPECT_EQ(port.outputSize(), 1024);
    EXPECT_TRUE(port.FLUSH());

    EXPECT_TRUE(port.CLOSE());
    EXPECT_FALSE(port.ISOPEN());
    EXPECT_TRUE(port.CLOSE());
    // After CLOSE no operation reaches the old handle.
    EXPECT_FALSE(port.SETTIMEOUT());
    EXPECT_FALSE(port.READ(got, 1));
    EXPECT_FALSE(port.WRITE("x"));

    // A name longer than six characters is cut: COM1234 is COM123.
    ASSERT_TRUE(port.OPEN("COM1234"));
    EXPECT_EQ(port.device(), far.path());
}

TEST(SerialPort, ExclusiveOpen)
{
    Pty far;
    PortTable ports("COM2=" + far.path());
    SERIALMT first;
    ASSERT_TRUE(first.OPEN("COM2"));
    SERIALMT second;
    EXPECT_FALSE(second.OPEN("COM2"));
    EXPECT_EQ(errorOf(second), "2 Open CreateFile");
    // Probing skips the port that is held; a free port is found.
    Pty other;
    PortTable more("COM2=" + far.path() + ";COM5=" + other.path() + ";COM6=/nonexistent");
    EXPECT_EQ(second.FINDALLPORTS(), std::vector<std::string>{"COM5"});
    EXPECT_TRUE(first.ISOPEN());
    EXPECT_EQ(first.FINDALLPORTS(), std::vector<std::string>{"COM5"});
    EXPECT_TRUE(first.ISOPEN()); // its own port stays open
    // Released with CLOSE: another port object may open it now.
    EXPECT_TRUE(first.CLOSE());
    EXPECT_TRUE(second.OPEN("COM2")) << second.ERRORDESC();
}

TEST(SerialPort, ClosedFarEnd)
{
    auto far = std::make_unique<Pty>();
    PortTable ports("COM4=" + far->path());
    SERIALMT port;
    ASSERT_TRUE(port.OPEN("COM4"));
    far->closeFarEnd();
    std::string got = "old";
    EXPECT_FALSE(port.READ(got, 1));
    EXPECT_EQ(got, "old");
    EXPECT_EQ(errorOf(port), "3 Read ReadFile");
    EXPECT_FALSE(port.WRITE("x"));
    EXPECT_EQ(errorOf(port).substr(0, 2), "4 ");
    port.CLOSE();
    EXPECT_FALSE(port.ISOPEN()); // released even when the flush fails
}

// Receives the watch notifications in its event loop.
class Window : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == CommNotifyEvent::kType) {
            received.push_back(static_cast<CommNotifyEvent*>(e)->wParam());
            return true;
        }
        return QObject::event(e);
    }
    bool waitFor(std::size_t count, int ms = 3000)
    {
        QElapsedTimer clock;
        clock.start();
        while (received.size() < count && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return received.size() >= count;
    }
    std::vector<int> received;
};

TEST(SerialPort, WatchNotifiesTheWindow)
{
    Pty far;
    PortTable ports("COM3=" + far.path());
    Window window;
    SERIALMT port(&window);
    ASSERT_TRUE(port.OPEN("COM3"));
    ASSERT_TRUE(port.ENABLEEVENTS(SERIALMT::EV_RXCHAR | SERIALMT::EV_TXEMPTY));
    EXPECT_FALSE(port.ENABLEEVENTS(SERIALMT::EV_RXCHAR)); // one thread only
    far.send("x");
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_EQ(window.received[0], 1);
    std::string got;
    EXPECT_TRUE(port.READ(got, 1));
    EXPECT_EQ(got, "x");

    window.received.clear();
    EXPECT_TRUE(port.WRITE("out"));
    ASSERT_TRUE(window.waitFor(1));
    EXPECT_EQ(window.received[0], 4);
    EXPECT_EQ(far.receive(), "out");

    EXPECT_TRUE(port.DISABLEEVENTS());
    EXPECT_FALSE(port.eventsRunning());
    EXPECT_TRUE(port.DISABLEEVENTS());
    // Started again, then ended with the port.
    ASSERT_TRUE(port.ENABLEEVENTS(SERIALMT::EV_RXCHAR));
    EXPECT_TRUE(port.CLOSE());
    EXPECT_FALSE(port.eventsRunning());
}

TEST(SerialPort, WatchOnAPortThatIsNotOpen)
{
    std::vector<std::string> reported;
    auto previous = SERIALMT::setWatchErrorReporter(
        [&reported](const std::string& caption, const std::string& text) {
            reported.push_back(caption + ": " + text);
        });
    {
        SERIALMT port;
        ASSERT_TRUE(port.ENABLEEVENTS(SERIALMT::EV_RXCHAR));
        QElapsedTimer clock;
        clock.start();
        while (reported.empty() && clock.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(port.eventsRunning()); // until DISABLEEVENTS
    }                                      // DESTROY stops the (ended) thread
    EXPECT_EQ(reported, std::vector<std::string>{"CommWatchProc Error: SetCommMask failed!"});
    SERIALMT::setWatchErrorReporter(previous);
}

} // namespace
