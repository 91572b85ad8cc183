/*
 * Builds a menu bar whose popups and command items are kept by numeric id in actions_, each with
 * its label in labels_, and a tool bar whose buttons are keyed by the menu item id they mirror.
 * Choosing an item looks up its label's name at that moment and hands it to the command target
 * found from the owner window. A button triggers the menu item's action, so it calls whatever the
 * item calls. Calls on an unknown id leave the widgets untouched.
 */
#include "platform/fw/fw_menu.h"

#include "platform/fw/fw_controls.h"

#include <QApplication>
#include <QPixmap>
#include <QStyle>

namespace fw {

namespace {

QString qs(const std::string& s)
{
    // The explicit size converts the whole string, including any zero bytes, rather than stopping
    // at the first one.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

void callCommand(QWidget* owner, const std::string& name)
{
    // When no target is found, the choice does nothing.
    if (CommandTarget* target = findCommandTarget(owner))
        target->invokeCommand(name);
}

} // namespace

Menu::Menu(QWidget* owner) : QMenuBar(owner), commandOwner_(owner) {}

QMenu* Menu::newPopup()
{
    return new QMenu(this);
}

void Menu::appendPopup(QMenu* popup, int id, const HyperLabel& label)
{
    addMenu(popup);
    // The popup's own action is stored, so captions and enabling by id reach the popup's title on
    // the bar too.
    actions_[id] = popup->menuAction();
    // This runs after the action is stored, so the caption and status tip are set at once.
    REGISTERITEM(id, label);
}

void Menu::APPENDITEM(QMenu* popup, int id, const HyperLabel& label)
{
    // The text starts empty; REGISTERITEM fills it in once the action is in actions_.
    QAction* action = popup->addAction(QString());
    // With WindowShortcut, the shortcut works anywhere in the item's window.
    action->setShortcutContext(Qt::WindowShortcut);
    actions_[id] = action;
    REGISTERITEM(id, label);
    // The name is looked up when the item is triggered, not captured here, so a later REGISTERITEM
    // with a new name changes the command called.
    QObject::connect(action, &QAction::triggered, this, [this, id] {
        const auto it = labels_.find(id);
        if (it != labels_.end())
            callCommand(commandOwner_, it->second.name);
    });
}

void Menu::appendSeparator(QMenu* popup)
{
    popup->addSeparator();
}

void Menu::REGISTERITEM(int id, const HyperLabel& label)
{
    // The label is stored for any id; the text is set only when an action already has that id.
    labels_[id] = label;
    if (QAction* a = action(id)) {
        a->setText(qs(label.caption));
        a->setStatusTip(qs(label.description));
    }
}

HyperLabel Menu::HYPERLABEL(int id) const
{
    const auto it = labels_.find(id);
    return it != labels_.end() ? it->second : HyperLabel{};
}

QAction* Menu::action(int id) const
{
    const auto it = actions_.find(id);
    return it != actions_.end() ? it->second : nullptr;
}

void Menu::CHECKITEM(int id)
{
    // stateCalls_ counts every call, unknown ids included.
    ++stateCalls_;
    if (QAction* a = action(id)) {
        a->setCheckable(true);
        a->setChecked(true);
    }
}

void Menu::UNCHECKITEM(int id)
{
    ++stateCalls_;
    if (QAction* a = action(id))
        a->setChecked(false);
}

void Menu::makeCheckable(int id)
{
    if (QAction* a = action(id))
        a->setCheckable(true);
}

void Menu::ENABLEITEM(int id)
{
    ++stateCalls_;
    if (QAction* a = action(id))
        a->setEnabled(true);
}

void Menu::DISABLEITEM(int id)
{
    ++stateCalls_;
    if (QAction* a = action(id))
        a->setEnabled(false);
}

// ---------------------------------------------------------------------------

ToolBar::ToolBar(QWidget* owner) : QToolBar(owner)
{
    setFocusPolicy(Qt::NoFocus);
}

QAction* ToolBar::addButton(int buttonId, int itemId, Menu* menu, const QIcon& icon)
{
    QAction* b = addAction(icon, QString());
    b->setProperty("buttonId", buttonId);
    buttons_[itemId] = b;
    // With no menu or an unknown item, the button gets no tooltip and triggers nothing.
    if (QAction* item = menu ? menu->action(itemId) : nullptr) {
        // The tooltip comes from the caption: "&Open\tCtrl+O" gives "Open", with the ampersand
        // dropped and the key text after the tab cut off.
        b->setToolTip(item->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0));
        QObject::connect(b, &QAction::triggered, item, &QAction::trigger);
    }
    return b;
}

void ToolBar::APPENDITEM(int buttonId, int itemId, Menu* menu)
{
    // A small table of the standard pictures; other numbers show the file icon.
    static const QStyle::StandardPixmap kPictures[] = {
        QStyle::SP_FileIcon,          QStyle::SP_DialogOpenButton,   QStyle::SP_DialogSaveButton,
        QStyle::SP_DialogCloseButton, QStyle::SP_DialogHelpButton,   QStyle::SP_BrowserReload,
        QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton, QStyle::SP_TrashIcon,
    };
    // Negative or too-large ids fall back to the file icon; for example, id 2 picks the save
    // button picture.
    const QStyle::StandardPixmap picture = buttonId >= 0 && buttonId < int(std::size(kPictures))
                                               ? kPictures[buttonId]
                                               : QStyle::SP_FileIcon;
    addButton(buttonId, itemId, menu, QApplication::style()->standardIcon(picture));
}

void ToolBar::APPENDITEM(int buttonId, int itemId, Menu* menu, const QImage& bitmap, int position)
{
    // The tile width follows the icon size, or 16 when it has no width. For example, position 3
    // with 16-pixel tiles copies columns 32..47, as tall as min(16, the bitmap's height).
    const int tile = iconSize().width() > 0 ? iconSize().width() : 16;
    const QImage part =
        bitmap.copy((position - 1) * tile, 0, tile, std::min(tile, bitmap.height()));
    addButton(buttonId, itemId, menu, QIcon(QPixmap::fromImage(part)));
}

void ToolBar::appendSeparator()
{
    addSeparator();
}

QAction* ToolBar::button(int itemId) const
{
    const auto it = buttons_.find(itemId);
    return it != buttons_.end() ? it->second : nullptr;
}

void ToolBar::CLICKITEM(int itemId)
{
    if (QAction* b = button(itemId)) {
        // A button shows as pressed by being made checkable and checked.
        b->setCheckable(true);
        b->setChecked(true);
    }
}

void ToolBar::UNCLICKITEM(int itemId)
{
    if (QAction* b = button(itemId))
        b->setChecked(false);
}

void ToolBar::ENABLEITEM(int itemId)
{
    if (QAction* b = button(itemId))
        b->setEnabled(true);
}

void ToolBar::DISABLEITEM(int itemId)
{
    if (QAction* b = button(itemId))
        b->setEnabled(false);
}

} // namespace fw
