// PathField: a read-only field that shows a file's full path.
//
// A long path does not fit the field; the part that matters is its end, the
// file name. Without the focus the field shows the path elided on the left
// ("…/UserData/source.txt"); with the focus it is an ordinary read-only
// line edit, whose text can be scrolled and copied. The tooltip always
// gives the whole path (and the field's description, when it has one).
// text() is always the whole path.
#pragma once

#include <QLineEdit>

class PathField : public QLineEdit {
public:
    explicit PathField(QWidget* parent = nullptr);

    // The text as the field shows it without the focus.
    QString shownText() const;
    // The tooltip's text: the whole path, then the description (toolTip()).
    QString tipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The rectangle the text is drawn into.
    QRect textRect() const;
};
