// The framework's menu bar, tool bar and hyper labels.
//
// A Menu is a menu bar whose popups and command items are addressed by
// numeric item ids. Each popup and item carries a HyperLabel: its name (the
// owner's method that a command item calls), its caption (the visible text;
// "&" marks the mnemonic, a TAB separates the key text) and its description
// (the status-bar text). Choosing a command item, or pressing its shortcut,
// calls the owner's command of the label's name (fw::CommandTarget).
//
// A ToolBar mirrors menu commands as buttons with 16 x 16 pictures, each
// button addressed by the menu item id it stands for.
#pragma once

#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <map>
#include <string>

namespace fw {

struct HyperLabel {
    std::string name;
    std::string caption;
    std::string description;
};

class Menu : public QMenuBar {
public:
    explicit Menu(QWidget* owner = nullptr);

    // A new empty popup, not yet on the bar.
    QMenu* newPopup();
    // Puts a popup on the bar (at its end) under item id `id`.
    void appendPopup(QMenu* popup, int id, const HyperLabel& label);
    // Appends a command item or a separator to a popup.
    void APPENDITEM(QMenu* popup, int id, const HyperLabel& label);
    void appendSeparator(QMenu* popup);
    // Binds a label to an item again: its caption becomes the item's text,
    // its description the item's status text.
    void REGISTERITEM(int id, const HyperLabel& label);
    // The label bound to an item; an unknown id gives an empty label.
    HyperLabel HYPERLABEL(int id) const;

    // CHECKITEM makes the item a check box (if it is not one yet) and checks
    // it; UNCHECKITEM clears the mark and keeps the box.
    void CHECKITEM(int id);
    void UNCHECKITEM(int id);
    // Makes the item a check box, its mark unchanged: an option that is off
    // shows its empty box from the start. An unknown id is ignored.
    void makeCheckable(int id);
    void ENABLEITEM(int id);
    void DISABLEITEM(int id);
    // Accepted for the menus that pass it; the bar always shows the
    // current state.
    void SETAUTOUPDATE(int) {}

    // The action of an item or popup; nullptr for an unknown id.
    QAction* action(int id) const;
    // How many check and enable calls reached an item (for tests of the
    // callers' "only on a change" rules).
    int stateCalls() const { return stateCalls_; }

private:
    QWidget* commandOwner_ = nullptr; // the window whose commands the items call
    std::map<int, QAction*> actions_;
    std::map<int, HyperLabel> labels_;
    int stateCalls_ = 0;
};

class ToolBar : public QToolBar {
public:
    explicit ToolBar(QWidget* owner = nullptr);
    void setButtonSize(int width, int height) { setIconSize(QSize(width, height)); }
    // A button with a standard picture (id: the framework's picture number)
    // or with tile `position` (counted from 1, 16 pixels wide) of a bitmap;
    // it calls what the menu item calls.
    void APPENDITEM(int buttonId, int itemId, Menu* menu);
    void APPENDITEM(int buttonId, int itemId, Menu* menu, const QImage& bitmap, int position);
    void appendSeparator();
    void CLICKITEM(int itemId);
    void UNCLICKITEM(int itemId);
    void ENABLEITEM(int itemId);
    void DISABLEITEM(int itemId);
    QAction* button(int itemId) const;

private:
    QAction* addButton(int buttonId, int itemId, Menu* menu, const QIcon& icon);
    std::map<int, QAction*> buttons_;
};

} // namespace fw
