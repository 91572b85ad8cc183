// What the main data window needs of the world outside its form: the
// message service, questions and the eight-button box, file dialogs,
// starting programs and opening files, pages and help topics, and the calls
// into the shell window. The program passes QtCalcServices; tests pass a
// recorder that answers questions from a script and starts nothing.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

class QWidget;

class CalcServices {
public:
    virtual ~CalcServices() = default;

    // ---- message service (error, success and hint popups) ---------------
    virtual void error(const std::string& text) = 0;
    virtual void hint(const std::string& text, const std::string& sound) = 0;
    virtual void success(const std::string& text, const std::string& sound) = 0;
    virtual void hideError() = 0;
    virtual void hideSuccess() = 0;
    virtual void hideHint() = 0;
    virtual void sound(const std::string& name) = 0;

    // ---- questions --------------------------------------------------------
    // Yes/No with a question icon; true for Yes.
    virtual bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) = 0;
    // A box with up to eight buttons, each a caption or the number of a
    // standard button (6 Yes, 7 No, 9 Help); the position (from 1) of the
    // button pressed, 0 when it was closed otherwise.
    using Button = std::variant<std::string, int>;
    virtual int choose(QWidget* owner, const std::string& title, const std::string& text,
                       const std::vector<Button>& buttons) = 0;

    // ---- file dialogs -----------------------------------------------------
    struct FileDialog {
        bool save = false;
        bool overwritePrompt = false;
        std::string caption;
        std::string folder;                                       // initial folder
        std::vector<std::pair<std::string, std::string>> filters; // {pattern, description}
    };
    // The chosen file's full name; "" when the user cancelled.
    virtual std::string chooseFile(QWidget* owner, const FileDialog& dialog) = 0;

    // ---- programs, files, pages, help -------------------------------------
    // Starts the program with these arguments, never through a shell; true
    // when it was started.
    virtual bool startProgram(const std::string& program,
                              const std::vector<std::string>& arguments) = 0;
    // Opens a page in the default browser.
    virtual bool openUrl(const std::string& url) = 0;
    // Shows a topic of the program's help by its keyword ("a_formate").
    virtual void showHelp(const std::string& topic) = 0;

    // ---- the shell window ---------------------------------------------------
    virtual void aboutBox() = 0;                          // the program information
    virtual void endProgram() = 0;                        // the shell's exit with its confirmation
    virtual void setMenuEnabled(bool on) = 0;             // every item of the shell's menu
    virtual void statusText(const std::string& text) = 0; // status-bar control text
};

// Runs the program's file dialog for a request, starting at initialName (a
// folder and a pattern, or a proposed file); the chosen file's full name, ""
// when the user cancelled.
std::string runFileDialog(QWidget* owner, const CalcServices::FileDialog& dialog,
                          const std::string& initialName);

// The program's services on Qt.
class QtCalcServices : public CalcServices {
public:
    void error(const std::string& text) override;
    void hint(const std::string& text, const std::string& sound) override;
    void success(const std::string& text, const std::string& sound) override;
    void hideError() override;
    void hideSuccess() override;
    void hideHint() override;
    void sound(const std::string& name) override;
    bool askYesNo(QWidget* owner, const std::string& title, const std::string& text) override;
    int choose(QWidget* owner, const std::string& title, const std::string& text,
               const std::vector<Button>& buttons) override;
    std::string chooseFile(QWidget* owner, const FileDialog& dialog) override;
    bool startProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
    bool openUrl(const std::string& url) override;
    void showHelp(const std::string& topic) override;
    void aboutBox() override;
    void endProgram() override;
    void setMenuEnabled(bool on) override;
    void statusText(const std::string& text) override;
};
