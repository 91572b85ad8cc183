// SERIALMT: a serial port ("COM1" ... "COM256", mapped to device files by
// comports.h) with line protocol, time-outs, reading, writing and a watch
// thread that reports received characters and an empty send buffer to a
// window.
//
// Every operation reports failure by its result and keeps a last error
// code and text (GETERROR hands them out once):
//   2 OPEN, 3 READ, 4 WRITE, 5 FLUSH, 6 CLOSE, 8 ENABLEEVENTS/DISABLEEVENTS,
//   9 SETPROTOKOL, 10 SETTIMEOUT, 11 SETBUFFERSIZE.
//
// The port is opened exclusively (TIOCEXCL and an advisory lock: a port
// already held by this or another program does not open) in raw mode:
// bytes pass unchanged, as through a classic COM port. Line protocol:
// baud rates 19200, 9600, 4800, 2400, 1200, 300; data bits 8 or 7;
// parity 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits 0 (one) or
// 2 (two).
//
// Time-outs in milliseconds, as the classic communication time-outs:
// a READ of n bytes returns when n bytes have arrived, when the total
// time-out (multiplier x n + constant) has passed, or when the interval
// time-out has passed between two bytes; both totals 0 and no interval
// wait without end. An interval of 0xFFFFFFFF with both totals 0 returns at
// once with what has arrived. The port keeps time-outs as 32-bit values:
// a negative one counts as 0, one beyond 32 bits as 0xFFFFFFFE (the longest
// wait; 0xFFFFFFFF itself stays the marker above); a total beyond the
// clock's range waits until the clock's end. A WRITE waits at most 1000 ms (or its total
// write time-out when shorter); what has not gone out then is discarded
// and the write fails ("Write incomplete").
//
// Watch thread: ENABLEEVENTS(EV_RXCHAR | EV_TXEMPTY) starts it; it posts a
// CommNotifyEvent to the window (on the window's thread) for each arrival
// of characters (wParam 1) and when the output has drained after a write
// (wParam 4). The window must outlive the watch: DISABLEEVENTS, CLOSE and
// DESTROY stop the thread and wait for its end.
//
// Handles: after CLOSE the device handle is gone (no operation reaches a
// reused file number). Not copyable; every operation on the GUI thread.
#pragma once

#include <QEvent>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QObject;

// The notification the watch thread posts; wParam 1 received, 4 sent.
class CommNotifyEvent : public QEvent {
public:
    static const QEvent::Type kType;
    explicit CommNotifyEvent(int wParam) : QEvent(kType), wParam_(wParam) {}
    int wParam() const { return wParam_; }

private:
    int wParam_;
};

class SERIALMT {
public:
    static constexpr std::uint32_t EV_RXCHAR = 0x1;
    static constexpr std::uint32_t EV_TXEMPTY = 0x4;
    static constexpr int WM_COMMNOTIFY = 0x44;
    // A time-out of all 32 bits set: a marker with a meaning of its own (see
    // above), never a wait of that length.
    static constexpr std::uint32_t kTimeoutMarker = 0xFFFFFFFFu;
    static constexpr int kWriteWaitMs = 1000;
    static constexpr int kMaxRead = 1 << 24; // bytes one READ may ask for

    explicit SERIALMT(QObject* window = nullptr);
    ~SERIALMT(); // DESTROY
    SERIALMT(const SERIALMT&) = delete;
    SERIALMT& operator=(const SERIALMT&) = delete;

    bool OPEN(const std::string& port = "COM1", int baudRate = 9600, int byteSize = 8,
              int parity = 0, int stopBits = 0, std::int64_t readInterval = 0,
              std::int64_t readMultiplier = 5, std::int64_t readConstant = 100,
              std::int64_t writeMultiplier = 5, std::int64_t writeConstant = 100,
              int inputSize = 1024, int outputSize = 1024);
    bool CLOSE();
    bool FLUSH();
    // The received bytes go into `out` (unchanged when none arrived).
    bool READ(std::string& out, int count = 1);
    bool WRITE(const std::string& text);
    bool SETTIMEOUT(std::int64_t readInterval = 0, std::int64_t readMultiplier = 100,
                    std::int64_t readConstant = 1000, std::int64_t writeMultiplier = 0,
                    std::int64_t writeConstant = 1000);
    bool SETPROTOKOL(int baudRate = 9600, int byteSize = 8, int parity = 0, int stopBits = 0);
    bool SETBUFFERSIZE(int inputSize = 1024, int outputSize = 1024);
    bool ENABLEEVENTS(std::uint32_t mask);
    bool DISABLEEVENTS();
    // Names of the ports that can be opened now ("COM1", ...).
    std::vector<std::string> FINDALLPORTS();
    // Hands out the last error (code returned, text into `text`) and clears it.
    int GETERROR(std::string& text);
    void DESTROY();

    bool ISOPEN() const { return open_; }
    bool ISWRITING() const { return writing_; }
    int PENDING() const;
    std::string ERRORCODE() const { return std::to_string(errorCode_); }
    const std::string& ERRORDESC() const { return errorDesc_; }
    // The device file of the port last opened.
    const std::string& device() const { return device_; }
    int inputSize() const { return inputSize_; }
    int outputSize() const { return outputSize_; }
    bool eventsRunning() const { return events_; }

    // Where the watch thread's one failure message goes (on the GUI
    // thread); the default shows a message box. Returns the previous one.
    using WatchErrorReporter =
        std::function<void(const std::string& caption, const std::string& text)>;
    static WatchErrorReporter setWatchErrorReporter(WatchErrorReporter reporter);

    struct WatchData; // shared with the watch thread

private:
    void fail(int code, const char* text);
    void clearError();
    bool checkProtocol(int baud, int bytes, int parity, int stop, const char* prefix, int code);
    bool applyProtocol(int baud, int bytes, int parity, int stop);
    // Keeps the timeouts (milliseconds, saturated to 32-bit values).
    void keepTimeouts(std::int64_t readInterval, std::int64_t readMultiplier,
                      std::int64_t readConstant, std::int64_t writeMultiplier,
                      std::int64_t writeConstant);
    // Reads the port's state and applies the protocol; a failure sets code
    // and "<prefix> GetCommState" or "<prefix> SetCommState".
    bool setCommState(int baud, int bytes, int parity, int stop, const char* prefix, int code);

    QObject* window_;
    int fd_ = -1;
    bool open_ = false;
    std::atomic<bool> writing_{false};
    bool events_ = false;
    int errorCode_ = 0;
    std::string errorDesc_;
    std::string device_;
    std::uint32_t readInterval_ = 0;
    std::uint32_t readMultiplier_ = 0;
    std::uint32_t readConstant_ = 0;
    std::uint32_t writeMultiplier_ = 0;
    std::uint32_t writeConstant_ = 0;
    int inputSize_ = 1024;
    int outputSize_ = 1024;
    std::shared_ptr<WatchData> watch_;
    std::thread thread_;
    bool destroyed_ = false;
};
