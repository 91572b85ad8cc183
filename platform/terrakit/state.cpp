// Process-wide state of the geodesy layer: language, last error, event-loop
// hook, initialisation and the library's own texts.
#include "lib/numbers.h"
#include "platform/terrakit/terrakit.h"
#include "platform/terrakit/terrakit_internal.h"

#include <proj.h>

#include <Eigen/Core>

#include <atomic>
#include <charconv>
#include <mutex>
#include <thread>

namespace terrakit {
namespace detail {
namespace {

struct Texts {
    const char* english;
    const char* german;
};

// Indexed by Msg; the order must follow the enumeration.
constexpr Texts kTexts[] = {
    {"A coordinate or parameter is not a finite number.",
     "Eine Koordinate oder ein Parameter ist keine endliche Zahl."},
    {"A required array argument is missing.", "Ein benötigtes Feld-Argument fehlt."},
    {"A reserved argument is not 0.", "Ein reserviertes Argument ist nicht 0."},
    {"Unknown ellipsoid number %1.", "Unbekannte Ellipsoidnummer %1."},
    {"Only the user-defined ellipsoid 1000 can be set, not %1.",
     "Nur das benutzerdefinierte Ellipsoid 1000 kann gesetzt werden, nicht %1."},
    {"Invalid ellipsoid axes a = %1 m, b = %2 m: both must be finite with 0 < b <= a.",
     "Ungültige Ellipsoidachsen a = %1 m, b = %2 m: beide müssen endlich sein, mit 0 < b <= a."},
    {"Only the user-defined reference system 1 can be set, not %1.",
     "Nur das benutzerdefinierte Bezugssystem 1 kann gesetzt werden, nicht %1."},
    {"Unsupported coordinate system code %1.", "Nicht unterstützter Koordinatensystem-Code %1."},
    {"Unsupported reference system pair %1 -> %2.",
     "Nicht unterstütztes Bezugssystem-Paar %1 -> %2."},
    {"The latitude %1 deg lies outside -90 .. 90 deg.",
     "Die Breite %1 Grad liegt außerhalb von -90 .. 90 Grad."},
    {"The longitude %1 deg lies outside -180 .. 180 deg.",
     "Die Länge %1 Grad liegt außerhalb von -180 .. 180 Grad."},
    {"UTM zone %1 lies outside 1 .. 60.", "Die UTM-Zone %1 liegt außerhalb von 1 .. 60."},
    {"The easting %1 m lies in UTM zone %2, not in the given zone %3.",
     "Der Rechtswert %1 m liegt in der UTM-Zone %2, nicht in der angegebenen Zone %3."},
    {"The UTM easting %1 m does not lie inside its zone (0 .. 1000000 m).",
     "Der UTM-Rechtswert %1 m liegt nicht in seiner Zone (0 .. 1000000 m)."},
    {"The UTM northing %1 m lies outside 0 .. 10000000 m.",
     "Der UTM-Hochwert %1 m liegt außerhalb von 0 .. 10000000 m."},
    {"UTM coordinates need an ellipsoid; the source ellipsoid is a sphere (a = b = %1 m).",
     "UTM-Koordinaten brauchen ein Ellipsoid; das Quellellipsoid ist eine Kugel (a = b = %1 m)."},
    {"The map projection failed: %1.", "Die Kartenprojektion ist fehlgeschlagen: %1."},
    {"Unsupported transformation kind %1 (only 1, the 7-parameter similarity transformation).",
     "Nicht unterstützte Transformationsart %1 (nur 1, die "
     "7-Parameter-Ähnlichkeitstransformation)."},
    {"%1 points are too few for a 7-parameter transformation (at least 3 are needed).",
     "%1 Punkte sind zu wenig für eine 7-Parameter-Transformation (mindestens 3 sind nötig)."},
    {"The points do not determine all 7 parameters (they coincide or lie on a line).",
     "Die Punkte bestimmen nicht alle 7 Parameter (sie fallen zusammen oder liegen auf einer "
     "Geraden)."},
    {"The iteration limit %1 is not positive.", "Die Iterationsgrenze %1 ist nicht positiv."},
    {"The Helmert estimation did not converge within %1 iterations.",
     "Die Helmert-Schätzung ist in %1 Iterationen nicht konvergiert."},
    {"No identical points were given.", "Es wurden keine identischen Punkte übergeben."},
    {"The capacity %1 for outliers is negative.", "Die Kapazität %1 für Ausreißer ist negativ."},
    {"No binary NTv2 grid is open.", "Es ist kein binäres NTv2-Gitter geöffnet."},
    {"The position (%1, %2) lies outside the grid.",
     "Die Position (%1, %2) liegt außerhalb des Gitters."},
    {"The position (%1, %2) lies outside the grid's area of validity.",
     "Die Position (%1, %2) liegt außerhalb des Gültigkeitsbereichs des Gitters."},
    {"Cannot open the file \"%1\": %2.", "Die Datei \"%1\" kann nicht geöffnet werden: %2."},
    {"Cannot read the file \"%1\": %2.", "Die Datei \"%1\" kann nicht gelesen werden: %2."},
    {"Cannot write the file \"%1\": %2.", "Die Datei \"%1\" kann nicht geschrieben werden: %2."},
    {"The ASCII file and the binary file are the same file \"%1\".",
     "ASCII-Datei und Binärdatei sind dieselbe Datei \"%1\"."},
    {"There is not enough memory for the grid file \"%1\".",
     "Für die Gitterdatei \"%1\" ist nicht genug Speicher frei."},
    {"NTv2 ASCII file \"%1\", line %2: %3.", "NTv2-ASCII-Datei \"%1\", Zeile %2: %3."},
    {"\"%1\" is not a usable binary NTv2 file: %2.",
     "\"%1\" ist keine verwendbare binäre NTv2-Datei: %2."},
    {"the file ends early (it is incomplete)", "die Datei endet vorzeitig (sie ist unvollständig)"},
    {"expected the record \"%1\"", "erwartet wurde der Satz \"%1\""},
    {"\"%1\" is not a number", "\"%1\" ist keine Zahl"},
    {"%1 must be %2", "%1 muss %2 sein"},
    {"only grids in seconds (GS_TYPE SECONDS) are supported",
     "nur Gitter in Sekunden (GS_TYPE SECONDS) werden unterstützt"},
    {"only one sub-grid (NUM_FILE 1) is supported",
     "nur ein Teilgitter (NUM_FILE 1) wird unterstützt"},
    {"the ellipsoid axes are invalid", "die Ellipsoidachsen sind ungültig"},
    {"the limits and increments do not form a grid",
     "die Grenzen und Schrittweiten bilden kein Gitter"},
    {"GS_COUNT %1 does not match the %2 x %3 nodes of the limits",
     "GS_COUNT %1 passt nicht zu den %2 x %3 Knoten der Grenzen"},
    {"a node record must hold four numbers in columns of 10 characters",
     "ein Knotensatz muss vier Zahlen in Spalten zu 10 Zeichen enthalten"},
    {"the value %1 does not fit a single-precision number",
     "der Wert %1 passt in keine Zahl einfacher Genauigkeit"},
    {"the closing record END is missing (the file is incomplete)",
     "der Schlusssatz END fehlt (die Datei ist unvollständig)"},
    {"the file is too short", "die Datei ist zu kurz"},
    {"its header is not an NTv2 header", "ihr Kopf ist kein NTv2-Kopf"},
    {"the node records of sub-grid %1 are incomplete",
     "die Knotensätze des Teilgitters %1 sind unvollständig"},
    {"the record %1 has no value", "der Satz %1 hat keinen Wert"},
    {"node %1 of sub-grid %2 holds a value that is not a finite number",
     "Knoten %1 des Teilgitters %2 enthält einen Wert, der keine endliche Zahl ist"},
    {"the limits lie beyond the poles", "die Grenzen liegen jenseits der Pole"},
    {"The call stopped on an internal error: %1.",
     "Der Aufruf wurde durch einen internen Fehler abgebrochen: %1."},
    {"There is not enough memory for this call.",
     "Für diesen Aufruf ist nicht genug Speicher frei."},
};
// This check only ties the array's length to Msg::Count_. The order of the pairs still has to
// follow the enumeration by hand, because text() indexes the array by the raw Msg value.
static_assert(std::size(kTexts) == static_cast<std::size_t>(Msg::Count_),
              "one text pair per message id");

// Read on every call to text(). Switching the language changes only the messages built afterwards;
// a message already stored in tLastError keeps its language.
std::atomic<bool> gGerman{false};
// Kept per thread, so a failure on one thread never overwrites another thread's message.
// geterrorcode() reads the calling thread's copy.
thread_local std::string tLastError;

// The hook is held through a shared_ptr so that pumpEvents can copy it under the mutex and run it
// after the lock is released. owner is the thread that installed the hook, and it is the only
// thread that runs it.
struct EventLoop {
    std::mutex mutex;
    std::shared_ptr<const std::function<void()>> hook;
    std::thread::id owner;
};
// Set by seteventloop(). It is tested before the mutex, so a pumpEvents call with the loop
// switched off costs one atomic load. The hook runs only when both this flag is on and a hook is
// installed.
std::atomic<bool> gEventLoopOn{false};
EventLoop& eventLoop()
{
    // A function-local static, built on first use.
    static EventLoop loop;
    return loop;
}

} // namespace

// Walks the pattern and replaces each "%" followed by a digit 1 to 9 with args[digit - 1]. A
// placeholder with no matching argument is dropped, and any other "%" is copied as it stands. For
// example, "%1 must be %2" with {"NUM_FILE", "1"} gives "NUM_FILE must be 1". Only one digit is
// read, so "%10" would become argument 1 followed by "0".
std::string text(Msg id, std::initializer_list<std::string_view> args)
{
    const Texts& t = kTexts[static_cast<int>(id)];
    const std::string_view pattern = gGerman.load() ? t.german : t.english;
    std::string out;
    // The extra 32 characters are room for the arguments; the string still grows if they are
    // longer.
    out.reserve(pattern.size() + 32);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
            pattern[i + 1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (k < args.size())
                out += *(args.begin() + k);
            // Skips the digit of the placeholder just handled.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Stores the message for the calling thread and returns 0, so that callers can write "return
// fail(...)" as their failing result.
int fail(Msg id, std::initializer_list<std::string_view> args)
{
    tLastError = text(id, args);
    return 0;
}

// text() allocates, so it can throw even though this function is noexcept. The catch turns any
// throw into a plain 0 that leaves tLastError as it was. A null what means the call ran out of
// memory.
int failUnexpected(const char* what) noexcept
{
    // Setting the text may itself fail for want of memory; the call fails
    // all the same.
    try {
        if (what)
            return fail(Msg::Unexpected, {what});
        return fail(Msg::OutOfMemoryCall);
    } catch (...) {
        return 0;
    }
}

// Clears the calling thread's message, so geterrorcode() after a successful call returns empty
// text.
int succeed()
{
    tLastError.clear();
    return 1;
}

std::string num(double v)
{
    return lsx::shortestText(v);
}

std::string num(long long v)
{
    // A long long needs at most 20 characters including its sign, so 32 bytes always hold it. The
    // string is taken from buf up to res.ptr.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Called inside long loops, for example once per flagged point in the outlier test. It returns at
// once when the loop is off or when the caller is not the thread that installed the hook. Because
// the hook is copied, another thread may replace it while it runs, and the copy keeps the old
// function alive until the call ends.
void pumpEvents()
{
    if (!gEventLoopOn.load(std::memory_order_relaxed))
        return;
    std::shared_ptr<const std::function<void()>> hook;
    {
        EventLoop& loop = eventLoop();
        std::lock_guard lock(loop.mutex);
        if (loop.owner != std::this_thread::get_id())
            return;
        hook = loop.hook;
    }
    // A null pointer or an empty std::function does nothing.
    if (hook && *hook)
        (*hook)();
}

bool germanLanguage()
{
    return gGerman.load(std::memory_order_relaxed);
}

// Returns true when n is 0, and v is not read in that case.
bool allFinite(const double* v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace detail

using namespace detail;

// Resets the configuration, the open grid, the UTM cache, the language and the event-loop switch.
// An installed hook stays installed but does not run until seteventloop(1) is called again. Other
// threads' error texts are left as they are; succeed() clears only the caller's.
int setdllinit()
{
    return guarded([&]() -> int {
        resetConfig();
        resetGrid();
        resetUtmCache();
        gGerman = false;
        gEventLoopOn = false;
        return succeed();
    });
}

// The library is always safe for concurrent read-only calls and copies its
// texts into std::string, so these options have nothing left to switch.
int setmultithreading(int16_t)
{
    // Accepts any value, changes nothing and reports success; the two functions that follow do the
    // same.
    return succeed();
}
int setstaticuse(int16_t)
{
    return succeed();
}
int setstringallocate(int16_t)
{
    return succeed();
}

int seteventloop(int16_t flag)
{
    // Only 1 switches the loop on; any other value switches it off.
    gEventLoopOn = flag == 1;
    return succeed();
}

// An empty hook stores null and resets owner to a default thread id, which no running thread has,
// so pumpEvents returns early. Otherwise the calling thread becomes the owner. The result of
// guarded() is discarded, so a failure here shows only in tLastError.
void seteventloophook(std::function<void()> hook)
{
    guarded([&] {
        auto shared =
            hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
        EventLoop& loop = eventLoop();
        std::lock_guard lock(loop.mutex);
        loop.hook = std::move(shared);
        loop.owner = loop.hook ? std::this_thread::get_id() : std::thread::id();
        return 1;
    });
}

int setlanguage(int16_t language)
{
    // Only 1 selects German; any other value selects English.
    gGerman = language == 1;
    return succeed();
}

// Copies the calling thread's message without calling succeed(), so reading the error does not
// clear it.
int geterrorcode(std::string& text)
{
    return guarded([&]() -> int {
        text = tLastError;
        return 1;
    });
}

// Builds for example "Terrakit 1.0.0 (PROJ x, Eigen a.b.c)" from proj_info() and Eigen's version
// macros. It ends with succeed(), which clears the caller's last error.
int getdllversion(std::string& text)
{
    return guarded([&]() -> int {
        text = "Terrakit 1.0.0 (PROJ ";
        text += proj_info().version;
        text += ", Eigen " + num(static_cast<long long>(EIGEN_WORLD_VERSION)) + "." +
                num(static_cast<long long>(EIGEN_MAJOR_VERSION)) + "." +
                num(static_cast<long long>(EIGEN_MINOR_VERSION)) + ")";
        return succeed();
    });
}

int getdisclaimer(std::string& text)
{
    return guarded([&]() -> int {
        // The language is chosen at the time of the call, and the lines of the text are separated
        // by CRLF.
        if (germanLanguage()) {
            text = "Terrakit ist die Geodäsie-Bibliothek von Lattisculpt.\r\n"
                   "Sie wird ohne jede Gewährleistung bereitgestellt, soweit das Gesetz dies "
                   "zulässt.\r\n"
                   "Prüfen Sie jedes Ergebnis mit unabhängigen Kontrollpunkten, bevor Sie es "
                   "amtlich\r\n"
                   "oder vertraglich verwenden. Kartenprojektionen und geodätische Linien\r\n"
                   "berechnet die Bibliothek PROJ, Ausgleichungen die Bibliothek Eigen.";
        } else {
            text = "Terrakit is the geodesy library of Lattisculpt.\r\n"
                   "It is provided without any warranty, to the extent permitted by law.\r\n"
                   "Check every result against independent control points before using it\r\n"
                   "for official or contractual work. Map projections and geodesics are\r\n"
                   "computed by the PROJ library, adjustments by the Eigen library.";
        }
        return succeed();
    });
}

} // namespace terrakit
