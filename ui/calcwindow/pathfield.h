// PathField: a read-only field that shows a file's full path.
//
// A long path does not fit the field; the part that matters is its end, the
// file name. Without the focus the field shows the path elided on the left
// ("…/UserData/source.txt"); with the focus it is an ordinary read-only
// line edit, whose text can be scrolled and copied. While tooltips are
// shown, the tooltip gives the whole path (and the field's description, when
// it has one); while they are off, the field shows none. text() is always
// the whole path.
#pragma once

#include <QLineEdit>

class PathField : public QLineEdit {
public:
    explicit PathField(QWidget* parent = nullptr);

    // The text as the field shows it without the focus.
    QString shownText() const;
    // The tooltip's text: the whole path, then the description (toolTip()).
    QString tipText() const;
    // Whether the field shows its tooltip (on at first).
    void setTipShown(bool on) { tipShown_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The rectangle the text is drawn into.
    QRect textRect() const;

    bool tipShown_ = true;
};
