#include "ui/calcwindow/formsettings.h"

#include "engine/ellipsoid.h"
#include "engine/messages.h"
#include "lib/codepage.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/numbers.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/calcwindow/settingsfile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <tuple>

using enum CalcMessage;

using lsx::isBlank;

FormSettings::FormSettings(CalcForm& form, CalcEngine& engine, CalcServices& services,
                           QWidget* owner, const Choices& formats, const Choices& ellipsoids)
    : form_(form), engine_(engine), services_(services), owner_(owner), formats_(formats),
      ellipsoids_(ellipsoids)
{}

void FormSettings::applyDefaults(const std::string& combination)
{
    std::string c = combination;
    if (isBlank(c, lsx::kBlanksAndLineEnds) || c.size() != 16)
        c = kDefaultCombination;
    const auto number = [&](std::size_t at) {
        return static_cast<int>(lsx::readNumber(std::string_view(c).substr(at, 4)));
    };
    const auto hasFormat = [&](int n) {
        return std::any_of(formats_.begin(), formats_.end(),
                           [&](const auto& e) { return e.second == n; });
    };
    const auto hasEllipsoid = [&](int n) {
        return std::any_of(ellipsoids_.begin(), ellipsoids_.end(),
                           [&](const auto& e) { return e.second == n; });
    };
    for (const auto& [side, at] : {std::pair{std::string("Q"), 0u}, {std::string("Z"), 8u}}) {
        int f = number(at);
        if (!hasFormat(f))
            f = 1;
        form_.setComboValue("COMFORM" + side, f);
        int e = number(at + 4);
        if (!hasEllipsoid(e))
            e = 1000;
        form_.setComboValue("COMELL" + side, e);
        form_.setEnabled("COMELL" + side, true);
        for (const std::string n : {"HALBACHSG", "HALBACHSK", "FLATTENING"})
            form_.setEnabled(n + side, e == 1000);
    }
    for (const auto& [field, folder, file] :
         {std::tuple{"DATEINAMEQ", &gcPfadQuelle, &gcDateiQuelle},
          std::tuple{"DATEINAMEZ", &gcPfadZiel, &gcDateiZiel},
          std::tuple{"DATEINAMEN", &gcPfadNtv2, &gcDateiNtv2}}) {
        form_.setText(field, "");
        folder->clear();
        file->clear();
    }
    form_.setText("EDITBEZQ", msg(kMsgNoDescription));
    form_.setText("EDITBEZZ", msg(kMsgNoDescription));
    for (const griddef::Field& f : griddef::kFields)
        form_.setText(f.name, "");
    for (const char* n : griddef::kCountFields)
        form_.setText(n, "");
    form_.setChecked("CHECKAUSREISTEST", false);
    form_.setChecked("CHECKAUSREISOHNE", false);
    setModel(1, true);
    setModel(2, false);
    setModel(3, false);
    form_.setChecked("CHECKQUALITAET", false);
    form_.setChecked("CHECKKLAFFUNGEN", false);
    for (const char* n : {"SYSTEMQ", "SYSTEMZ", "GITTERNAME"})
        form_.setText(n, "");
    form_.setChecked("CHECKKOMMA", false);
    form_.setText("UEBERLESEN", "0");
    for (const char* n :
         {"CHECKORGOUT", "CHECKGEOOUT", "CHECKELLPAR", "CHECKERZEUGEGSB", "CHECKPRUEFEGSB"})
        form_.setChecked(n, false);
    form_.setText("KOM", msg(kMsgNoDescription));
}

void FormSettings::setModel(int pressed, bool on)
{
    static const char* radios[] = {"RADIOHELM", "RADIOPOLY", "RADIOZWANG"};
    form_.setChecked(radios[pressed - 1], on);
}

void FormSettings::resetToStandard()
{
    if (!services_.askYesNo(owner_, gcProgramm, msg(kMsgResetQuestion)))
        return;
    for (const bool source : {true, false}) {
        double a = 0.0, b = 0.0;
        catalogueAxes(source, 1000, a, b);
        const std::string s = source ? "Q" : "Z";
        form_.setText("HALBACHSG" + s, fixedNumber(a, 15, 7, ' '));
        form_.setText("HALBACHSK" + s, fixedNumber(b, 15, 7, ' '));
        auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
        if (!rows.empty())
            rows.back() = {a, b};
    }
    applyDefaults();
}

SettingsPairs FormSettings::pairs()
{
    const auto flag = [this](const char* n) { return std::string(form_.checked(n) ? "T" : "F"); };
    // The keys with rules of their own.
    SettingsPairs own;
    own.emplace_back("ParaLesPfadQ", gcPfadQuelle);
    own.emplace_back("ParaLesNamQ", gcDateiQuelle);
    own.emplace_back("ParaLesPfadZ", gcPfadZiel);
    own.emplace_back("ParaLesNamZ", gcDateiZiel);
    own.emplace_back("ParaSchrPfadN", gcPfadNtv2);
    own.emplace_back("ParaSchrNamN", gcDateiNtv2);
    for (const bool source : {true, false}) {
        const std::string s = source ? "Q" : "Z";
        double a = 0.0, b = 0.0;
        if (source ? engine_.lEllUserQuelle : engine_.lEllUserZiel) {
            a = lsx::readNumber(form_.text("HALBACHSG" + s));
            b = lsx::readNumber(form_.text("HALBACHSK" + s));
        } else {
            catalogueAxes(source, 1000, a, b);
            form_.setComboValue("COMELL" + s, 1000);
        }
        own.emplace_back(source ? "ParaEllQ" : "ParaEllZ", axesValue(a, b));
    }
    std::string combination;
    for (const char* box : {"COMFORMQ", "COMELLQ", "COMFORMZ", "COMELLZ"})
        combination += fixedNumber(form_.comboValue(box), 4, 0, '0');
    own.emplace_back("ParaCombo", combination);
    own.emplace_back("ParaModel", flag("RADIOHELM") + flag("RADIOPOLY") + flag("RADIOZWANG"));

    // Every key in its place; the others as their controls show them. A
    // grid field showing the overflow form keeps the value it holds.
    SettingsPairs p;
    for (const char* key : kSettingsKeys) {
        if (const SettingControl* c = settingControl(key)) {
            std::string v =
                c->shown == SettingShown::Flag ? flag(c->control) : form_.text(c->control);
            if (const griddef::Field* f = griddef::field(c->control))
                v = griddef::valueText(*f, v, engine_.grid);
            p.emplace_back(key, std::move(v));
        } else {
            const auto it = std::find_if(own.begin(), own.end(),
                                         [&](const auto& pair) { return pair.first == key; });
            p.emplace_back(key, it != own.end() ? it->second : std::string());
        }
    }
    return p;
}

void FormSettings::applyFile(int which, const std::optional<std::string>& value,
                             const std::string& folder)
{
    static const char* fields[] = {"DATEINAMEQ", "DATEINAMEZ", "DATEINAMEN"};
    std::string* files[] = {&gcDateiQuelle, &gcDateiZiel, &gcDateiNtv2};
    std::string name;
    // A name the settings cannot hold is refused as it stands: no other
    // place is tried, for any other file would be a twin of the one named.
    if (value && storable(*value)) {
        // A relative name belongs to the folder of the list's file.
        const std::string path = folder.empty() || value->front() == '/' ? *value : folder + *value;
        if (lsx::isFile(path)) {
            if (storable(path))
                name = path;
        } else if (which < 2) {
            // A name stored elsewhere (also a Windows path) is looked for
            // among the user's data.
            const std::size_t cut = value->find_last_of("/\\");
            const std::string base = cut == std::string::npos ? *value : value->substr(cut + 1);
            const std::string there = userDataFolder() + base;
            if (!base.empty() && lsx::isFile(there) && storable(there))
                name = there;
        }
    }
    *files[which] = name;
    form_.setText(fields[which], name);
}

void FormSettings::applyEllipsoidPair(bool source, const std::optional<std::string>& value)
{
    const std::string s = source ? "Q" : "Z";
    auto& rows = source ? engine_.aEllQuelle : engine_.aEllZiel;
    bool& flag = source ? engine_.lEllUserQuelle : engine_.lEllUserZiel;
    if (value) {
        form_.setText("HALBACHSG" + s, value->substr(0, 15));
        form_.setText("HALBACHSK" + s, value->size() > 15 ? value->substr(value->size() - 15) : "");
    } else {
        double a = 0.0, b = 0.0;
        catalogueAxes(source, 1000, a, b);
        form_.setText("HALBACHSG" + s, fixedNumber(a, 15, 7, ' '));
        form_.setText("HALBACHSK" + s, fixedNumber(b, 15, 7, ' '));
        form_.setComboValue("COMELL" + s, 1000);
    }
    const double a = lsx::readNumber(form_.text("HALBACHSG" + s));
    const double b = lsx::readNumber(form_.text("HALBACHSK" + s));
    // Stored axes are held to the ranges of typed ones; refused axes never
    // reach the run, which then asks for usable ones.
    const bool usable = ellipsoidlimits::axesInRange(a, b);
    flag = usable;
    double f = 0.0;
    if (usable && engine_.CALCFLATT(a, b, f, false))
        form_.setText("FLATTENING" + s, NORMNUM(f));
    else
        form_.setText("FLATTENING" + s, "");
    if (form_.comboValue("COMELL" + s) == 1000) {
        if (usable) {
            setUserEllipsoid(source, a, b);
            if (!rows.empty())
                rows.back() = {a, b}; // the run takes the axes shown
        }
    } else {
        double a10 = 0.0, b10 = 0.0;
        catalogueAxes(source, 10, a10, b10);
        setUserEllipsoid(source, a10, b10);
        if (!rows.empty())
            rows.back() = {a10, b10};
    }
}

namespace {

// A stored file or folder name that is not UTF-8. Where a file or folder of
// exactly these bytes exists, it is that name (which the settings cannot
// hold, so it is refused, never exchanged for its decoded twin); otherwise
// it comes from a file of the Windows program and is read in its code page,
// as every other value of such a file is.
std::string storedName(const std::string& bytes, const std::string& listFolder)
{
    if (bytes.empty() || lsx::isValidUtf8(bytes))
        return bytes;
    const std::string path =
        listFolder.empty() || bytes.front() == '/' ? bytes : listFolder + bytes;
    std::error_code error;
    if (std::filesystem::exists(path, error))
        return bytes;
    return lsx::textFromStoredBytes(bytes);
}

} // namespace

void FormSettings::apply(const SettingsPairs& given, const std::string& listFolder)
{
    SettingsPairs pairs = given;
    for (auto& [key, v] : pairs)
        if (std::find(kNameKeys.begin(), kNameKeys.end(), std::string_view(key)) != kNameKeys.end())
            v = storedName(v, listFolder);
    const auto value = [&](const char* key) { return pairValue(pairs, key); };
    applyDefaults(value("ParaCombo").value_or(""));
    const auto folder = [&](const char* key, std::string& global) {
        const auto v = value(key);
        global = v && storable(*v) && ISDIR(*v) ? *v : userDataFolder();
    };
    folder("ParaLesPfadQ", gcPfadQuelle);
    applyFile(0, value("ParaLesNamQ"), listFolder);
    folder("ParaLesPfadZ", gcPfadZiel);
    applyFile(1, value("ParaLesNamZ"), listFolder);
    folder("ParaSchrPfadN", gcPfadNtv2);
    applyFile(2, value("ParaSchrNamN"), listFolder);
    applyEllipsoidPair(true, value("ParaEllQ"));
    applyEllipsoidPair(false, value("ParaEllZ"));
    // What a control shows as it stands; a missing key (or a blank value)
    // keeps the default that applyDefaults gave the control.
    for (const SettingControl& c : kSettingsControls) {
        const auto v = value(c.key);
        if (!v)
            continue;
        if (c.shown == SettingShown::Flag)
            form_.setChecked(c.control, flagValue(*v));
        else
            form_.setText(c.control, *v);
    }
    // The grid's axes from the limits shown. They replace the grid kept so
    // far, which stored texts do not show (overflow stars among them stand
    // for no value).
    engine_.grid = GridDefinition{};
    engine_.lBreiteGueltig = engine_.lLaengeGueltig = false;
    engine_.NTV2LATCALC("S_LAT");
    engine_.NTV2LONCALC("W_LON");
    // An axis refused on loading leaves no grid: the node count the other
    // axis's refit worked out with a mesh count of 1 in its place would
    // stand beside a blank mesh count.
    if (!engine_.lBreiteGueltig || !engine_.lLaengeGueltig)
        form_.setText("POINTCOUNT", "");
    const std::string model = value("ParaModel").value_or("TFF");
    for (int i = 0; i < 3; ++i)
        setModel(i + 1,
                 i < static_cast<int>(model.size()) && model[static_cast<std::size_t>(i)] == 'T');
}

void FormSettings::readIni()
{
    SettingsPairs pairs;
    // Names are taken as the file holds them: decoded, a name that is not
    // UTF-8 would stand for another file.
    for (const char* key : kSettingsReadOrder) {
        const bool name =
            std::find(kNameKeys.begin(), kNameKeys.end(), std::string_view(key)) != kNameKeys.end();
        pairs.emplace_back(key, name ? iniValueBytes("ProgrammFen", key, programIniFile())
                                     : GETINISTRING("ProgrammFen", key, programIniFile()));
    }
    apply(pairs);
}

void FormSettings::writeIni()
{
    // One replacement of the file: a failure or a kill leaves the old
    // section whole. The window is ending (the shell's popups go with it),
    // so a refusal is said in a box that waits for the user, once with the
    // shell's own refusal for the same reason.
    writeSettings(services_, SettingsRefusal::Box, "ProgrammFen", pairs());
}

bool FormSettings::storable(const std::string& name)
{
    if (configurationCanHold(name))
        return true;
    form_.MELDUNGFEHLER(shownName(name) + ": " + msg(kMsgNameNotStorable));
    return false;
}

void FormSettings::rememberConfigurationFolder(const std::string& file)
{
    // The folder goes to the settings file: one it cannot hold is not
    // remembered, and the dialogs start where they did.
    const std::string folder = lsx::absoluteFolderOf(file);
    if (configurationCanHold(folder))
        gcPfadKonfig = folder;
}

// "<file>: the file cannot be created or opened: <the system's reason>".
std::string FormSettings::cannotOpen(const std::string& name, int error) const
{
    return lsx::fileFailure(name, msg(kMsgCannotCreateOrOpen), error);
}

void FormSettings::saveConfiguration()
{
    CalcServices::FileDialog d;
    d.save = true;
    d.overwritePrompt = true;
    d.caption = gcProgramm + " -- " + msg(kMsgSaveConfiguration);
    d.folder = gcPfadKonfig;
    d.filters = {{"*.vlx", msg(kMsgConfigurationFilter)}};
    std::string name = services_.chooseFile(owner_, d);
    if (name.empty())
        return;
    rememberConfigurationFolder(name);
    // Written whole through a temporary file: a failed or partial save
    // leaves the old file and is reported.
    if (const int error = lsx::replaceFileContentsError(name, vlxText(pairs())); error != 0)
        form_.MELDUNGFEHLER(cannotOpen(name, error));
}

bool FormSettings::loadConfiguration(const std::optional<std::string>& file)
{
    std::string name;
    if (file) {
        name = *file;
    } else {
        CalcServices::FileDialog d;
        d.caption = gcProgramm + " -- " + msg(kMsgLoadConfiguration);
        d.folder = gcPfadKonfig;
        d.filters = {{"*.vlx", msg(kMsgConfigurationFilter)}, {"*.*", msg(kMsgAnyFileFilter)}};
        name = services_.chooseFile(owner_, d);
    }
    if (name.empty())
        return false;
    rememberConfigurationFolder(name);
    std::string bytes;
    if (const int error = lsx::readWholeFileError(name, bytes, kConfigurationFileLimit);
        error != 0) {
        // A file too large to be a configuration is refused before it is
        // read; the message names the bound.
        form_.MELDUNGFEHLER(
            cannotOpen(name, error) +
            (error == EFBIG ? " (max. " + std::to_string(kConfigurationFileLimit >> 20) + " MB)"
                            : std::string()));
        return false;
    }
    const auto pairs = parseVlx(bytes);
    if (!pairs) {
        form_.MELDUNGFEHLER(name + ": " + msg(kMsgNotConfiguration));
        return false;
    }
    apply(*pairs, lsx::absoluteFolderOf(name));
    return true;
}
