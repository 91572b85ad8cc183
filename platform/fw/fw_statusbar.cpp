/*
 * Gives the framework's status bar a stretching message area and named right-hand labels created
 * on demand, and finds the status bar a main window actually shows.
 */
#include "platform/fw/fw_statusbar.h"

#include <QLayout>
#include <QMainWindow>

namespace fw {

StatusBar::StatusBar(QWidget* owner) : QStatusBar(owner), messageArea_(new QLabel(this))
{
    messageArea_->setObjectName(QStringLiteral("MESSAGEAREA"));
    messageArea_->setTextFormat(Qt::PlainText);
    // Stretch 1 lets the message area take the width that the permanent items leave.
    addWidget(messageArea_, 1);
}

void StatusBar::SETTEXT(const std::string& text, const std::string& item)
{
    const QString value = QString::fromStdString(text);
    if (item == "MESSAGEAREA") {
        messageArea_->setText(value);
        return;
    }
    // operator[] inserts a null label on an item's first use, so the label is created and added
    // only once per name.
    QLabel*& label = items_[item];
    if (!label) {
        label = new QLabel(this);
        label->setObjectName(QString::fromStdString(item));
        label->setTextFormat(Qt::PlainText);
        addPermanentWidget(label);
    }
    label->setText(value);
}

std::string StatusBar::itemText(const std::string& item) const
{
    if (item == "MESSAGEAREA")
        return messageArea_->text().toStdString();
    const auto it = items_.find(item);
    // An unknown item reads as an empty string and, because find() is used, is not created.
    return it != items_.end() ? it->second->text().toStdString() : std::string();
}

QStatusBar* currentStatusBar(QMainWindow* owner)
{
    if (!owner || !owner->layout())
        return nullptr;
    // statusBar() would make one for a window that has none: the bar the
    // window shows is the one its layout holds.
    for (QStatusBar* bar : owner->findChildren<QStatusBar*>(Qt::FindDirectChildrenOnly))
        if (owner->layout()->indexOf(bar) >= 0)
            return bar;
    return nullptr;
}

} // namespace fw
