// CalcEngine: construction, messages and the window's services.
#include "engine/calcengine.h"

#include "lib/filedir.h"
#include "lib/text.h"

#include <future>
#include <system_error>

CalcEngine::CalcEngine(CalcHost& host) : host_(host) {}

const std::string& CalcEngine::message(CalcMessage n) const
{
    static const std::string empty;
    const int k = static_cast<int>(n);
    if (k < 0 || static_cast<std::size_t>(k) >= aTexte.size())
        return empty;
    return aTexte[static_cast<std::size_t>(k)];
}

std::string CalcEngine::message(CalcMessage n, std::initializer_list<std::string> values) const
{
    return lsx::fillIn(message(n), values);
}

std::string CalcEngine::numberText(long long value)
{
    return std::to_string(value);
}

std::string CalcEngine::gridFaultMessage(griddef::Fault f) const
{
    if (f == griddef::Fault::None)
        return {};
    if (f == griddef::Fault::TooManyNodes)
        return message(CalcMessage::kMsgGridTooLarge, {numberText(griddef::kMaxNodes)});
    return message(griddef::message(f));
}

std::string CalcEngine::writeRefusal(const std::string& file, int error) const
{
    return lsx::writeRefusal(file, error, message(CalcMessage::kMsgPlantedName));
}

std::string CalcEngine::cannotWrite(const std::string& file, int error) const
{
    return message(CalcMessage::kMsgCannotWrite, {file, writeRefusal(file, error)});
}

std::string CalcEngine::pointMessage(CalcMessage n, const PointFileRows& rows, uint32_t k,
                                     const std::string& file) const
{
    // A block without its rows (not from a file) names the point by its
    // number and no line.
    if (k < 1 || k > rows.size())
        return message(n, {numberText(k), "", file});
    const PointFileRow row = rows[k - 1];
    return message(n, {std::string(row.name.view()), numberText(row.line), file});
}

void CalcEngine::INITSTATUSTIMER()
{
    lStatusTakt = false;
    host_.INITSTATUSTIMER();
}

void CalcEngine::VOEVENTLOOP()
{
    host_.VOEVENTLOOP();
}

EventPump CalcEngine::pump()
{
    return [this] { host_.VOEVENTLOOP(); };
}

RunInputs CalcEngine::runInputs() const
{
    RunInputs in;
    const CalcFiles files = host_.runFiles();
    in.sourceFile = files.source;
    in.targetFile = files.target;
    in.sourceField = host_.text("DATEINAMEQ");
    in.targetField = host_.text("DATEINAMEZ");
    in.sourceStamp = lsx::FileStamp::of(files.source);
    in.targetStamp = lsx::FileStamp::of(files.target);
    in.sourceFormat = host_.selected("COMFORMQ");
    in.targetFormat = host_.selected("COMFORMZ");
    // The axes as the normalisation takes them: the selected item's entry.
    const auto axesOf = [](const std::vector<EllipsoidAxes>& table, int item) {
        return item >= 1 && static_cast<std::size_t>(item) <= table.size()
                   ? table[static_cast<std::size_t>(item) - 1]
                   : EllipsoidAxes{0.0, 0.0};
    };
    in.sourceEllipsoid = host_.selected("COMELLQ");
    in.targetEllipsoid = host_.selected("COMELLZ");
    in.sourceAxes = axesOf(aEllQuelle, in.sourceEllipsoid);
    in.targetAxes = axesOf(aEllZiel, in.targetEllipsoid);
    in.sourceAxesValid = lEllUserQuelle;
    in.targetAxesValid = lEllUserZiel;
    in.skipLines = host_.text("UEBERLESEN");
    in.decimalComma = host_.checked("CHECKKOMMA");
    in.outlierTest = host_.checked("CHECKAUSREISTEST");
    in.outlierRemoval = host_.checked("CHECKAUSREISOHNE");
    return in;
}

PointFileDigests CalcEngine::pointFileDigests() const
{
    const CalcFiles files = host_.runFiles();
    const auto digestOf = [](const std::string& path) -> std::optional<lsx::Digest> {
        lsx::Digest d;
        if (lsx::fileDigest(path, d) != 0)
            return std::nullopt;
        return d;
    };
    // The two files side by side, the target on a thread of its own: the
    // check takes about as long as reading one of them (on the calling
    // thread alone where no thread may be started).
    std::future<std::optional<lsx::Digest>> target;
    if (computeThreads != 1) {
        try {
            target = std::async(std::launch::async, digestOf, files.target);
        } catch (const std::system_error&) {
        }
    }
    PointFileDigests digests;
    digests.source = digestOf(files.source);
    digests.target = target.valid() ? target.get() : digestOf(files.target);
    return digests;
}

bool CalcEngine::analysisServes() const
{
    // The stamps first, which cost nothing; the bytes only for files whose
    // stamps are unchanged.
    return lAnalyseGueltig && analysisInputs == runInputs() &&
           analysisDigests == pointFileDigests();
}
