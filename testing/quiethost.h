// A host that shows nothing and answers every question with an empty or
// neutral value; a benchmark or test overrides what its run reads.
// BasicQuietHost<Base> is the same over any host interface that extends
// CalcHost (a test's stand-in form adds only its own calls).
#pragma once

#include <string>
#include <string_view>

#include "engine/calchost.h"

template <class Base = CalcHost>
class BasicQuietHost : public Base {
public:
    std::string text(std::string_view) const override { return {}; }
    void setText(std::string_view, const std::string&) override {}
    bool checked(std::string_view) const override { return false; }
    void setChecked(std::string_view, bool) override {}
    int selected(std::string_view) const override { return 0; }
    std::string selectedText(std::string_view) const override { return {}; }
    bool enabled(std::string_view) const override { return true; }
    void setEnabled(std::string_view, bool) override {}
    std::string caption(std::string_view) const override { return {}; }
    void setCaption(std::string_view, const std::string&) override {}
    void MELDUNGFEHLER(const std::string&) override {}
    void MELDUNGHINWEIS(const std::string&) override {}
    void MELDUNGHINWEIS(const std::string&, const std::string&) override {}
    void MELDUNGERFOLG(const std::string&, const std::string&) override {}
    void HIDEFEHLER() override {}
    void HIDEERFOLG() override {}
    void HIDEHINWEIS() override {}
    bool askYesNo(const std::string&) override { return true; }
    void CONTROLSAUSSCHALTEN() override {}
    void CONTROLSEINSCHALTEN() override {}
    void INITSTATUSTIMER() override {}
    void VOEVENTLOOP() override {}
    CalcFiles runFiles() const override { return files; }
    void protocolCreated() override {}
    CalcTime now() const override { return {}; }

    CalcFiles files; // the run's files and folders
};

using QuietHost = BasicQuietHost<>;
