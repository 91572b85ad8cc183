// MULTILINEEDITW: a multi-line edit whose text properties exchange UTF-16
// text as byte strings (two bytes per code unit, low byte first), as
// callers that hold such text expect. Every Qt edit holds Unicode text, so
// the control is a Unicode control from its construction on.
#pragma once

#include <QPlainTextEdit>

#include <optional>
#include <string>

class MULTILINEEDITW : public QPlainTextEdit {
public:
    explicit MULTILINEEDITW(QWidget* owner = nullptr);

    // The window's text as UTF-16LE bytes.
    std::string GETTEXTW_() const;
    std::string TEXTVALUE() const { return GETTEXTW_(); }
    std::string VALUE() const { return TEXTVALUE(); }
    std::string CURRENTTEXT() const { return TEXTVALUE(); }
    // Sets the text from UTF-16LE bytes (an odd last byte is dropped) and
    // returns them; nullopt (not a text) leaves the window as it is and
    // gives "".
    std::string SETTEXTW_(const std::optional<std::string>& utf16le);
    bool ISUNICODE() const { return true; }
};
