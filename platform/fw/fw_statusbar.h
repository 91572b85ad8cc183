// The framework's status bar: a message area on the left (item name
// "MESSAGEAREA") and further named text items on the right.
#pragma once

#include <QLabel>
#include <QStatusBar>

#include <map>
#include <string>

class QMainWindow;

namespace fw {

class StatusBar : public QStatusBar {
public:
    // The bar is made for the owner window; the owner shows it once it is
    // assigned to the owner (QMainWindow::setStatusBar).
    explicit StatusBar(QWidget* owner = nullptr);

    // Writes an item's text (plain text); the message area when the name is
    // "MESSAGEAREA", else the item of that name, created on first use.
    void SETTEXT(const std::string& text, const std::string& item = "MESSAGEAREA");
    std::string itemText(const std::string& item = "MESSAGEAREA") const;

    bool ERRORMESSAGEBEEP = true; // beep on error messages
    int TIMEOUT = 0;              // seconds after which a message expires; 0 never

private:
    QLabel* messageArea_;
    std::map<std::string, QLabel*> items_;
};

// The status bar the owner shows now; nullptr when it has none.
QStatusBar* currentStatusBar(QMainWindow* owner);

} // namespace fw
