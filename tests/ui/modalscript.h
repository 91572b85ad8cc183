// Answers the modal dialogs a test opens, as a user would: steps played on
// the modal widget on top, one step per poll.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace uitest {

// Plays steps on the modal widget on top, one step per poll, until all have
// run: the way a user answers a dialog and the boxes it opens.
class ModalScript : public QObject {
public:
    using Step = std::function<bool(QWidget* modal)>; // true: done, next step
    explicit ModalScript(std::deque<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }
    bool finished() const { return steps_.empty(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || steps_.empty())
            return;
        if (steps_.front()(modal))
            steps_.pop_front();
        if (steps_.empty())
            timer_.stop();
    }
    std::deque<Step> steps_;
    QTimer timer_;
};

// Types a name into the file dialog and presses its accept button.
inline ModalScript::Step typeAndAccept(const QString& name)
{
    return [name](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    };
}

inline ModalScript::Step cancelDialog()
{
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        dialog->reject();
        return true;
    };
}

} // namespace uitest
