// MENUEXTRA: a window's whole menu bar built from a menu table.
//
// Menu table: rows in display order, each of up to nine cells:
//   popup row     {key, name, bar position from 0}
//   separator row {-1}
//   command row   {key, method name, nil, checked, disabled
//                  [, virtual key, modifier flags, key text [, tool-bar image]]}
// A row whose first cell is the number -1 is a separator; a row whose third
// cell is a number is a popup; every other row is a command of the popup
// opened last. The first row must be a popup. Construction completes every
// row of the caller's table in place to nine cells (name DUMMY, nil, false,
// false, nil x 4) and normalises cell 9 (no number: nil; negative without a
// tool-bar bitmap: nil). Cells 4 and 5 hold the live checked and disabled
// state of each row. Row i (from 1) has item id 24500 + i, a separator -1.
//
// Items are addressed by their key (cell 1; same type and equal). At most
// 20 rows get accelerators (virtual key in cell 6, modifiers 4 Shift,
// 8 Ctrl, 16 Alt in cell 7). A command item calls the owner's command of
// its method name (fw::CommandTarget).
//
// Language texts (one {caption, description} per row; separator entries
// ignored) are applied by SPRACHE with automatic mnemonics:
//   mode 0: every "&" removed, none added;
//   mode 1: written marks stay when valid and free in their scope, others
//           go; captions without a mark get one;
//   mode 2 (and above): every caption gets its mark automatically.
// A scope is the bar (popup titles) or one popup (its items). A mnemonic is
// a digit, a letter a-z or a character 0xDF-0xFF after lower-casing; the
// automatic scan leaves a letter that begins another caption of the scope
// to that caption. The key text (cell 8) follows the caption after a TAB.
#pragma once

#include "platform/fw/fw_menu.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A cell: nil, a logical, a number, a text or a symbol (keys and names).
// Two cells are equal when they have the same kind and the same value.
struct MenuCell {
    enum class Kind { Nil, Logical, Number, Text, Symbol };
    Kind kind = Kind::Nil;
    long long number = 0; // Number; Logical as 0 or 1
    std::string text;     // Text and Symbol

    MenuCell() = default;
    MenuCell(bool b) : kind(Kind::Logical), number(b ? 1 : 0) {}
    MenuCell(int n) : kind(Kind::Number), number(n) {}
    MenuCell(long long n) : kind(Kind::Number), number(n) {}
    MenuCell(const char*) = delete; // say symbol() or textCell()
    static MenuCell symbol(std::string name);
    static MenuCell textCell(std::string text);

    bool isNil() const { return kind == Kind::Nil; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isTrue() const { return kind == Kind::Logical && number != 0; }
    bool operator==(const MenuCell&) const = default;
};
using MenuRow = std::vector<MenuCell>;
using MenuTable = std::vector<MenuRow>;
// One language: per row {caption, description} (either may be missing).
using MenuTexts = std::vector<std::vector<std::string>>;

// Builders for tables written in code.
MenuRow menuPopup(const std::string& key, const std::string& name, int position);
MenuRow menuSeparator();
// virtualKey/modifiers < 0: none; keyText empty: none; image: cell 9.
MenuRow menuCommand(const std::string& key, const std::string& method, bool checked = false,
                    bool disabled = false, int virtualKey = -1, int modifiers = -1,
                    const std::string& keyText = {}, std::optional<long long> image = {});

// Applies one language's texts to a completed table in place: decides every
// mnemonic as the mode says (see the file comment). Entries are completed
// to {caption, description}.
void applyMenuMnemonics(const MenuTable& table, MenuTexts& texts, int mode);

// One accelerator record: fVirt (1 = virtual key, plus the modifiers), the
// virtual key and the item id it triggers.
struct MenuAccel {
    std::uint8_t fVirt = 0;
    std::uint16_t key = 0;
    std::uint16_t cmd = 0;
    bool operator==(const MenuAccel&) const = default;
};

class MENEXTBR : public fw::ToolBar {
public:
    MENEXTBR();
};

class MENUEXTRA : public fw::Menu {
public:
    static constexpr int kFirstId = 24500;
    static constexpr int kMaxAccelerators = 20;
    static constexpr int kFirstCustomButton = 132;

    // owner: the window that gets the menu (and the tool bar when rows have
    // images); a QMainWindow shows them. language: known language to apply
    // at the end (0 none; missing, negative or too large: 1). texts: the
    // known languages (empty ones skipped). toolbarBitmap: resource name of
    // the bitmap with the custom button pictures. shortcutMode: default 1.
    MENUEXTRA(QWidget* owner, MenuTable& table, std::optional<int> language = 0,
              const std::vector<MenuTexts>& texts = {}, std::optional<int> autoUpdate = {},
              std::optional<std::string> toolbarBitmap = {}, std::optional<int> shortcutMode = {});
    ~MENUEXTRA() override;

    MENUEXTRA& CHECKITEM(const MenuCell& key);
    MENUEXTRA& UNCHECKITEM(const MenuCell& key);
    MENUEXTRA& DISABLEITEM(const MenuCell& key);
    MENUEXTRA& ENABLEITEM(const MenuCell& key);
    MENUEXTRA& DISABLEALLITEMS();
    MENUEXTRA& ENABLEALLITEMS();
    // Item id of the first row with this key; -1 when none.
    int SUCHEITEM(const MenuCell& key) const;
    bool ISCHECKED(const MenuCell& key) const;
    bool ISDISABLED(const MenuCell& key) const;
    // Applies known language n (1-based); out of range: nothing.
    MENUEXTRA& SPRACHE(int n);
    // Makes the texts the only known language and applies them.
    MENUEXTRA& SPRACHEARRAY(const MenuTexts& texts);
    MENUEXTRA& SHORTCUT(int mode);

    const MenuTable& table() const { return *AMENUE_; }
    const std::vector<int>& ids() const { return AIDS_; }
    const std::vector<MenuTexts>& texts() const { return ATEXTE_; }
    const std::vector<MenuAccel>& accelerators() const { return PACCEL_; }
    MENEXTBR* toolBar() const { return toolBar_; }
    int shortcutMode() const { return NSHORTCUT_; }

private:
    void setState(const MenuCell& key, int column, bool from, bool to);
    void setAllDisabled(bool disabled);

    MenuTable* AMENUE_;
    std::vector<int> AIDS_;
    std::vector<MenuTexts> ATEXTE_;
    QWidget* OOWNER_ = nullptr;
    std::vector<MenuAccel> PACCEL_;
    std::uint16_t NSHORTCUT_ = 1;
    MENEXTBR* toolBar_ = nullptr;
};

// The Qt key of a virtual-key code (letters, digits, F1-F24, the editing
// and cursor keys); 0 for a code without one.
int qtKeyOfVirtualKey(int virtualKey);
