// The start-up's window services: the seam between the start-up and the
// screen. The program uses QtAppServices; tests pass a recorder, so nothing
// waits for a click.
#pragma once

#include <string>

class AppServices {
public:
    virtual ~AppServices() = default;
    // A modal information box without owner.
    virtual void informationBox(const std::string& title, const std::string& text) = 0;
    // A modal error box without owner.
    virtual void errorBox(const std::string& title, const std::string& text) = 0;
    // Lets the window events that are pending run once, then returns.
    virtual void runPendingEvents() = 0;
};

// Message boxes of Qt; needs a QApplication.
class QtAppServices final : public AppServices {
public:
    void informationBox(const std::string& title, const std::string& text) override;
    void errorBox(const std::string& title, const std::string& text) override;
    void runPendingEvents() override;
};
