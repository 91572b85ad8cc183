#include "ui/menuextra.h"

#include "platform/fw/fw_controls.h"

#include <QMainWindow>

#include <algorithm>
#include <set>

namespace {

const long long* number(const MenuCell& c)
{
    return c.isNumber() ? &c.number : nullptr;
}

bool isTrue(const MenuCell& c)
{
    return c.isTrue();
}

bool isSeparator(const MenuRow& row)
{
    const long long* n = row.empty() ? nullptr : number(row[0]);
    return n && *n == -1;
}

bool isPopup(const MenuRow& row)
{
    return !isSeparator(row) && row.size() >= 3 && number(row[2]) != nullptr;
}

std::string symbolName(const MenuCell& c)
{
    return c.kind == MenuCell::Kind::Symbol || c.kind == MenuCell::Kind::Text ? c.text
                                                                              : std::string();
}

// ---- mnemonics ------------------------------------------------------------

QChar lowerOf(QChar c)
{
    return c.toLower();
}

bool acceptable(QChar c)
{
    const char16_t u = lowerOf(c).unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= 0xDF && u <= 0xFF);
}

using LetterSet = std::set<char16_t>;

} // namespace

void applyMenuMnemonics(const MenuTable& table, MenuTexts& texts, int mode)
{
    LetterSet barUsed;
    LetterSet barFirst;
    std::vector<LetterSet> popupUsed;
    std::vector<LetterSet> popupFirst;
    std::vector<QString> captions(table.size());

    // First pass: complete the entries, keep or drop written marks, note
    // the first letters of unmarked captions.
    int popup = -1;
    for (std::size_t i = 0; i < table.size() && i < texts.size(); ++i) {
        if (isSeparator(table[i]))
            continue;
        std::vector<std::string>& entry = texts[i];
        entry.resize(std::max<std::size_t>(entry.size(), 2));
        QString caption = QString::fromStdString(entry[0]);
        const bool popupRow = isPopup(table[i]);
        if (popupRow) {
            ++popup;
            popupUsed.emplace_back();
            popupFirst.emplace_back();
        }
        const bool empty = caption.trimmed().isEmpty();
        if (mode == 1 && !empty && (popupRow || popup >= 0)) {
            const qsizetype amp = caption.indexOf(QLatin1Char('&'));
            if (amp >= 0) {
                LetterSet& used = popupRow ? barUsed : popupUsed[std::max(popup, 0)];
                const bool hasNext = amp + 1 < caption.size();
                const QChar c = hasNext ? lowerOf(caption.at(amp + 1)) : QChar();
                if (!hasNext || !acceptable(c) || used.count(c.unicode()))
                    caption.remove(QLatin1Char('&'));
                else
                    used.insert(c.unicode());
            }
        } else if (mode != 1) {
            caption.remove(QLatin1Char('&'));
        }
        if (mode >= 1 && !caption.isEmpty() && !caption.contains(QLatin1Char('&')) && popup >= 0) {
            LetterSet& first = popupRow ? barFirst : popupFirst[popup];
            first.insert(lowerOf(caption.at(0)).unicode());
        }
        captions[i] = caption;
    }

    // Second pass: the automatic marks.
    popup = -1;
    for (std::size_t i = 0; i < table.size() && i < texts.size(); ++i) {
        if (isSeparator(table[i]))
            continue;
        const bool popupRow = isPopup(table[i]);
        if (popupRow)
            ++popup;
        QString& caption = captions[i];
        if (mode >= 1 && popup >= 0 && !caption.trimmed().isEmpty() &&
            !caption.contains(QLatin1Char('&'))) {
            LetterSet& used = popupRow ? barUsed : popupUsed[popup];
            const LetterSet& first = popupRow ? barFirst : popupFirst[popup];
            for (qsizetype p = 0; p < caption.size(); ++p) {
                const QChar c = lowerOf(caption.at(p));
                if (!acceptable(c))
                    continue;
                if (p > 0 && first.count(c.unicode()))
                    continue;
                if (!used.count(c.unicode())) {
                    used.insert(c.unicode());
                    caption.insert(p, QLatin1Char('&'));
                    break;
                }
            }
        }
        texts[i][0] = caption.toStdString();
    }
}

// ---------------------------------------------------------------------------

MenuCell MenuCell::symbol(std::string name)
{
    MenuCell c;
    c.kind = Kind::Symbol;
    c.text = std::move(name);
    return c;
}

MenuCell MenuCell::textCell(std::string text)
{
    MenuCell c;
    c.kind = Kind::Text;
    c.text = std::move(text);
    return c;
}

MenuRow menuPopup(const std::string& key, const std::string& name, int position)
{
    return {MenuCell::symbol(key), MenuCell::symbol(name), MenuCell(position)};
}

MenuRow menuSeparator()
{
    return {MenuCell(-1)};
}

MenuRow menuCommand(const std::string& key, const std::string& method, bool checked, bool disabled,
                    int virtualKey, int modifiers, const std::string& keyText,
                    std::optional<long long> image)
{
    MenuRow row(9);
    row[0] = MenuCell::symbol(key);
    row[1] = MenuCell::symbol(method);
    row[3] = MenuCell(checked);
    row[4] = MenuCell(disabled);
    if (virtualKey >= 0)
        row[5] = MenuCell(virtualKey);
    if (modifiers >= 0)
        row[6] = MenuCell(modifiers);
    if (!keyText.empty())
        row[7] = MenuCell::textCell(keyText);
    if (image)
        row[8] = MenuCell(*image);
    return row;
}

int qtKeyOfVirtualKey(int vk)
{
    if (vk >= 0x41 && vk <= 0x5A)
        return Qt::Key_A + (vk - 0x41);
    if (vk >= 0x30 && vk <= 0x39)
        return Qt::Key_0 + (vk - 0x30);
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x21: return Qt::Key_PageUp;
    case 0x22: return Qt::Key_PageDown;
    case 0x23: return Qt::Key_End;
    case 0x24: return Qt::Key_Home;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2D: return Qt::Key_Insert;
    case 0x2E: return Qt::Key_Delete;
    default: return 0;
    }
}

MENEXTBR::MENEXTBR()
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setMovable(true);
    setButtonSize(16, 16);
}

MENUEXTRA::MENUEXTRA(QWidget* owner, MenuTable& table, std::optional<int> language,
                     const std::vector<MenuTexts>& texts, std::optional<int> autoUpdate,
                     std::optional<std::string> toolbarBitmap, std::optional<int> shortcutMode)
    : fw::Menu(owner), AMENUE_(&table), OOWNER_(owner)
{
    for (const MenuTexts& t : texts)
        if (!t.empty())
            ATEXTE_.push_back(t);
    int languageNumber = language.value_or(1);
    if (languageNumber < 0 || languageNumber > static_cast<int>(ATEXTE_.size()))
        languageNumber = 1;
    NSHORTCUT_ = static_cast<std::uint16_t>(shortcutMode.value_or(1));

    // Item ids and completion of the rows.
    bool images = false;
    bool customImages = false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        MenuRow& row = table[i];
        AIDS_.push_back(isSeparator(row) ? -1 : kFirstId + static_cast<int>(i) + 1);
        if (row.size() < 2)
            row.push_back(MenuCell::symbol("DUMMY"));
        if (row.size() < 3)
            row.push_back(MenuCell());
        if (row.size() < 4)
            row.push_back(false);
        if (row.size() < 5)
            row.push_back(false);
        row.resize(9);
        const long long* image = number(row[8]);
        if (!image || (*image < 0 && !toolbarBitmap))
            row[8] = MenuCell();
        if (number(row[8])) {
            images = true;
            customImages = customImages || *number(row[8]) < 0;
        }
    }

    // The bar: popups, items and separators in table order.
    QMenu* current = nullptr;
    std::size_t opener = 0;
    const auto closePopup = [&] {
        if (current)
            appendPopup(current, AIDS_[opener], {symbolName(table[opener][1]), {}, {}});
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MenuRow& row = table[i];
        if (isPopup(row)) {
            closePopup();
            current = newPopup();
            opener = i;
        } else if (!current) {
            continue; // rows before the first popup have nowhere to go
        } else if (isSeparator(row)) {
            appendSeparator(current);
        } else {
            APPENDITEM(current, AIDS_[i], {symbolName(row[1]), {}, {}});
        }
    }
    closePopup();

    // Accelerators: the first 20 rows that name a virtual key.
    for (std::size_t i = 0; i < table.size() && PACCEL_.size() < kMaxAccelerators; ++i) {
        const long long* key = number(table[i][5]);
        if (!key || isSeparator(table[i]))
            continue;
        const long long* mods = number(table[i][6]);
        MenuAccel accel;
        accel.fVirt = static_cast<std::uint8_t>(1 | (mods ? *mods : 0));
        accel.key = static_cast<std::uint16_t>(*key);
        accel.cmd = static_cast<std::uint16_t>(SUCHEITEM(table[i][0]));
        PACCEL_.push_back(accel);
    }
    for (const MenuAccel& accel : PACCEL_) {
        QAction* a = action(accel.cmd);
        const int qtKey = qtKeyOfVirtualKey(accel.key);
        if (!a || !qtKey)
            continue;
        int combined = qtKey;
        if (accel.fVirt & 4)
            combined |= Qt::SHIFT;
        if (accel.fVirt & 8)
            combined |= Qt::CTRL;
        if (accel.fVirt & 16)
            combined |= Qt::ALT;
        a->setShortcut(QKeySequence(combined));
    }

    if (autoUpdate)
        SETAUTOUPDATE(*autoUpdate);
    if (languageNumber > 0)
        SPRACHE(languageNumber);
    if (auto* window = qobject_cast<QMainWindow*>(owner))
        window->setMenuBar(this);

    if (images) {
        toolBar_ = new MENEXTBR();
        QImage bitmap;
        if (customImages && toolbarBitmap)
            bitmap = fw::loadBitmapResource(*toolbarBitmap);
        bool separatorPending = false;
        int customButton = kFirstCustomButton;
        for (std::size_t i = 0; i < table.size(); ++i) {
            const MenuRow& row = table[i];
            if (const long long* position = number(row[2]); position && *position > 0)
                separatorPending = true;
            const long long* image = number(row[8]);
            if (!image)
                continue;
            if (*image < 0 && bitmap.isNull())
                continue;
            if (separatorPending) {
                toolBar_->appendSeparator();
                separatorPending = false;
            }
            if (*image >= 0) {
                toolBar_->APPENDITEM(static_cast<int>(*image), AIDS_[i], this);
            } else {
                ++customButton;
                toolBar_->APPENDITEM(customButton, AIDS_[i], this, bitmap,
                                     static_cast<int>(-*image));
            }
        }
        if (auto* window = qobject_cast<QMainWindow*>(owner))
            window->addToolBar(toolBar_);
        else
            toolBar_->setParent(owner);
    }
}

MENUEXTRA::~MENUEXTRA()
{
    if (toolBar_ && !toolBar_->parent())
        delete toolBar_;
}

int MENUEXTRA::SUCHEITEM(const MenuCell& key) const
{
    for (std::size_t i = 0; i < AMENUE_->size(); ++i) {
        const MenuRow& row = (*AMENUE_)[i];
        if (!row.empty() && row[0] == key)
            return AIDS_[i];
    }
    return -1;
}

bool MENUEXTRA::ISCHECKED(const MenuCell& key) const
{
    const int id = SUCHEITEM(key);
    for (std::size_t i = 0; id != -1 && i < AIDS_.size(); ++i)
        if (AIDS_[i] == id)
            return isTrue((*AMENUE_)[i][3]);
    return false;
}

bool MENUEXTRA::ISDISABLED(const MenuCell& key) const
{
    const int id = SUCHEITEM(key);
    for (std::size_t i = 0; id != -1 && i < AIDS_.size(); ++i)
        if (AIDS_[i] == id)
            return isTrue((*AMENUE_)[i][4]);
    return false;
}

void MENUEXTRA::setState(const MenuCell& key, int column, bool from, bool to)
{
    const int id = SUCHEITEM(key);
    if (id == -1)
        return;
    for (std::size_t i = 0; i < AIDS_.size(); ++i) {
        if (AIDS_[i] != id)
            continue;
        MenuRow& row = (*AMENUE_)[i];
        if (isTrue(row[column - 1]) != from)
            return;
        row[column - 1] = to;
        const bool tool = toolBar_ && number(row[8]);
        if (column == 4) {
            to ? fw::Menu::CHECKITEM(id) : fw::Menu::UNCHECKITEM(id);
            if (tool)
                to ? toolBar_->CLICKITEM(id) : toolBar_->UNCLICKITEM(id);
        } else {
            to ? fw::Menu::DISABLEITEM(id) : fw::Menu::ENABLEITEM(id);
            if (tool)
                to ? toolBar_->DISABLEITEM(id) : toolBar_->ENABLEITEM(id);
        }
        return;
    }
}

MENUEXTRA& MENUEXTRA::CHECKITEM(const MenuCell& key)
{
    setState(key, 4, false, true);
    return *this;
}

MENUEXTRA& MENUEXTRA::UNCHECKITEM(const MenuCell& key)
{
    setState(key, 4, true, false);
    return *this;
}

MENUEXTRA& MENUEXTRA::DISABLEITEM(const MenuCell& key)
{
    setState(key, 5, false, true);
    return *this;
}

MENUEXTRA& MENUEXTRA::ENABLEITEM(const MenuCell& key)
{
    setState(key, 5, true, false);
    return *this;
}

void MENUEXTRA::setAllDisabled(bool disabled)
{
    for (std::size_t i = 0; i < AMENUE_->size(); ++i) {
        MenuRow& row = (*AMENUE_)[i];
        if (isTrue(row[4]) == disabled)
            continue;
        row[4] = disabled;
        disabled ? fw::Menu::DISABLEITEM(AIDS_[i]) : fw::Menu::ENABLEITEM(AIDS_[i]);
        if (toolBar_ && number(row[8]))
            disabled ? toolBar_->DISABLEITEM(AIDS_[i]) : toolBar_->ENABLEITEM(AIDS_[i]);
    }
}

MENUEXTRA& MENUEXTRA::DISABLEALLITEMS()
{
    setAllDisabled(true);
    return *this;
}

MENUEXTRA& MENUEXTRA::ENABLEALLITEMS()
{
    setAllDisabled(false);
    return *this;
}

MENUEXTRA& MENUEXTRA::SHORTCUT(int mode)
{
    NSHORTCUT_ = static_cast<std::uint16_t>(mode);
    return *this;
}

MENUEXTRA& MENUEXTRA::SPRACHEARRAY(const MenuTexts& texts)
{
    ATEXTE_ = {texts};
    return SPRACHE(1);
}

MENUEXTRA& MENUEXTRA::SPRACHE(int n)
{
    if (n < 1 || n > static_cast<int>(ATEXTE_.size()))
        return *this;
    MenuTexts& texts = ATEXTE_[n - 1];
    applyMenuMnemonics(*AMENUE_, texts, NSHORTCUT_);
    for (std::size_t i = 0; i < AMENUE_->size() && i < texts.size(); ++i) {
        const MenuRow& row = (*AMENUE_)[i];
        if (isSeparator(row))
            continue;
        const int id = AIDS_[i];
        fw::HyperLabel label = HYPERLABEL(id);
        label.caption = texts[i][0];
        if (row[7].kind == MenuCell::Kind::Text)
            label.caption += "\t" + row[7].text;
        label.description = texts[i][1];
        REGISTERITEM(id, label);
        if (isTrue(row[3]))
            fw::Menu::CHECKITEM(id);
        if (isTrue(row[4]))
            fw::Menu::DISABLEITEM(id);
    }
    if (auto* window = qobject_cast<QMainWindow*>(OOWNER_))
        if (window->menuBar() != this)
            window->setMenuBar(this);
    return *this;
}
