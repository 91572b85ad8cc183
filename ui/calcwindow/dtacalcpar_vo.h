// DTACALCPAR_VO: the form of the main data window.
//
// Builds the window's 101 controls from the control table (formtable.h) at
// their rectangles, without layouts: each control is a direct child of the
// window, created in table order (so the tab order is the id order), with
// objectName = the control's name without its prefix ("S_LAT",
// "BUTBERECHNEN"). Every control starts with its German default caption;
// the window class replaces captions and descriptions from the language
// files. A click on a push button calls the window's command of the
// button's name.
//
// Typing limits: the text limits, the capital letters of the system and
// grid names and the digits-only skip count restrict what the user types;
// setting a text from the program is never cut. An editable field holds one
// line: line ends and other control characters are dropped from what is
// typed, pasted or set (setEditText); a read-only field shows a file's name
// as it is.
#pragma once

#include "graphics/windows/gdatawindow.h"
#include "ui/calcwindow/formtable.h"

#include <QVariant>

#include <array>
#include <map>
#include <string>
#include <string_view>

class QAbstractButton;
class QComboBox;
class QLineEdit;

// The label of a control: its name, its caption and its description (the
// status-bar text and tooltip).
struct HyperLabel {
    std::string name;
    std::string caption;
    std::string description;
};

class DTACALCPAR_VO : public GDATAWINDOW {
public:
    explicit DTACALCPAR_VO(QWidget* owner = nullptr);

    // The control of that name (without prefix); nullptr for an unknown one.
    QWidget* control(std::string_view name) const;
    QLineEdit* edit(std::string_view name) const;
    QComboBox* combo(std::string_view name) const;
    QAbstractButton* button(std::string_view name) const;
    // All controls in creation order.
    const std::array<QWidget*, calcform::kControlCount>& controls() const { return controls_; }

    // The label of a control (an empty label for an unknown name).
    HyperLabel hyperLabel(std::string_view name) const;
    // Sets the label and shows its caption on controls that show one
    // (buttons, check boxes, radio buttons, texts, group boxes).
    void setHyperLabel(std::string_view name, const HyperLabel& label);

    // The value of a field control: an edit's text, a combo box's value
    // (the data of its selected item; invalid without a selection), a check
    // box's state.
    QVariant FIELDGET(std::string_view name) const;
    // Sets it; returns the value given.
    QVariant FIELDPUT(std::string_view name, const QVariant& value);

    // Sets an edit's text; an editable field takes it without control
    // characters.
    static void setEditText(QLineEdit* edit, const QString& text);

    // The fonts 1..6 of the table.
    static QFont formFont(int number);

private:
    void build();

    std::array<QWidget*, calcform::kControlCount> controls_{};
    std::map<std::string, QWidget*, std::less<>> byName_;
    std::map<std::string, HyperLabel, std::less<>> labels_;
};
