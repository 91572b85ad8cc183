#include "platform/fw/fw_statusbar.h"

#include <QMainWindow>

namespace fw {

StatusBar::StatusBar(QWidget* owner) : QStatusBar(owner), messageArea_(new QLabel(this))
{
    messageArea_->setObjectName(QStringLiteral("MESSAGEAREA"));
    messageArea_->setTextFormat(Qt::PlainText);
    addWidget(messageArea_, 1);
}

void StatusBar::SETTEXT(const std::string& text, const std::string& item)
{
    const QString value = QString::fromStdString(text);
    if (item == "MESSAGEAREA") {
        messageArea_->setText(value);
        return;
    }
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
    return it != items_.end() ? it->second->text().toStdString() : std::string();
}

QStatusBar* currentStatusBar(QMainWindow* owner)
{
    if (!owner)
        return nullptr;
    // statusBar() would create one; look for the one the window holds.
    for (QStatusBar* bar : owner->findChildren<QStatusBar*>(Qt::FindDirectChildrenOnly))
        if (bar->parent() == owner && owner->statusBar() == bar)
            return bar;
    return nullptr;
}

} // namespace fw
