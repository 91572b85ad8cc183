// A CalcHost for engine tests and fuzz targets: form values in maps, every
// message, question and pump call recorded, a fixed clock, and a hook that
// lets a test act at a chosen call of the event pump (for example raise the
// cancel flag).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calchost.h"

class FakeHost : public CalcHost {
public:
    struct Message {
        std::string kind; // "error", "hint", "success"
        std::string text;
        std::string sound; // sound name as passed ("<default>" when none was passed)
    };

    // Form state, keyed by control name.
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, bool, std::less<>> checks;
    std::map<std::string, int, std::less<>> selections;
    std::map<std::string, std::string, std::less<>> selectedTexts;
    std::map<std::string, bool, std::less<>> enables;
    std::map<std::string, std::string, std::less<>> captions;

    std::vector<Message> messages;
    std::vector<std::string> sounds; // TON calls (sounds without a popup)
    std::vector<std::string> questions;
    std::vector<bool> answers;             // answers to the questions in order; Yes when exhausted
    int hides = 0;                         // HIDE* calls
    int controlsOff = 0;                   // CONTROLSAUSSCHALTEN calls
    int controlsOn = 0;                    // CONTROLSEINSCHALTEN calls
    int statusTimerStarts = 0;             // INITSTATUSTIMER calls
    long pumpCalls = 0;                    // VOEVENTLOOP calls
    std::function<void(long call)> onPump; // called with the call's number (from 1)
    // Called after a message was recorded, where the real service may wait
    // for its popups and let window events in.
    std::function<void(const Message&)> onMessage;
    CalcTime clock{2026, 12, 9, 0, 47, 5};
    CalcFiles files;              // what runFiles() answers
    bool protocolWritten = false; // protocolCreated() was called

    // ---- helpers for tests ----------------------------------------------
    std::vector<std::string> texts_of(std::string_view kind) const
    {
        std::vector<std::string> out;
        for (const Message& m : messages)
            if (m.kind == kind)
                out.push_back(m.text);
        return out;
    }
    std::vector<std::string> errors() const { return texts_of("error"); }
    std::vector<std::string> hints() const { return texts_of("hint"); }
    std::vector<std::string> successes() const { return texts_of("success"); }

    // ---- CalcHost -------------------------------------------------------
    std::string text(std::string_view control) const override
    {
        return find(texts, control, std::string());
    }
    void setText(std::string_view control, const std::string& value) override
    {
        texts[std::string(control)] = value;
    }
    bool checked(std::string_view control) const override { return find(checks, control, false); }
    void setChecked(std::string_view control, bool on) override
    {
        checks[std::string(control)] = on;
    }
    int selected(std::string_view control) const override { return find(selections, control, 0); }
    std::string selectedText(std::string_view control) const override
    {
        return find(selectedTexts, control, std::string());
    }
    bool enabled(std::string_view control) const override { return find(enables, control, true); }
    void setEnabled(std::string_view control, bool on) override
    {
        enables[std::string(control)] = on;
    }
    std::string caption(std::string_view control) const override
    {
        return find(captions, control, std::string());
    }
    void setCaption(std::string_view control, const std::string& value) override
    {
        captions[std::string(control)] = value;
    }

    void MELDUNGFEHLER(const std::string& t) override { record({"error", t, "<default>"}); }
    void MELDUNGHINWEIS(const std::string& t) override { record({"hint", t, "<default>"}); }
    void MELDUNGHINWEIS(const std::string& t, const std::string& sound) override
    {
        record({"hint", t, sound});
    }
    void MELDUNGERFOLG(const std::string& t, const std::string& sound) override
    {
        record({"success", t, sound});
    }
    void TON(const std::string& sound) override { sounds.push_back(sound); }
    void HIDEFEHLER() override { ++hides; }
    void HIDEERFOLG() override { ++hides; }
    void HIDEHINWEIS() override { ++hides; }

    bool askYesNo(const std::string& t) override
    {
        questions.push_back(t);
        return questions.size() <= answers.size() ? answers[questions.size() - 1] : true;
    }

    void CONTROLSAUSSCHALTEN() override { ++controlsOff; }
    void CONTROLSEINSCHALTEN() override { ++controlsOn; }
    void INITSTATUSTIMER() override { ++statusTimerStarts; }
    void VOEVENTLOOP() override
    {
        ++pumpCalls;
        if (onPump)
            onPump(pumpCalls);
    }

    CalcFiles runFiles() const override { return files; }
    void protocolCreated() override { protocolWritten = true; }

    CalcTime now() const override { return clock; }

private:
    void record(const Message& m)
    {
        messages.push_back(m);
        if (onMessage)
            onMessage(m);
    }
    template <class Map, class T>
    static T find(const Map& map, std::string_view key, T fallback)
    {
        const auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }
};

// A message table whose entry n reads "M<n> #", so that tests check message
// numbers and "#" replacement rather than wording.
inline std::vector<std::string> fakeMessageTable()
{
    std::vector<std::string> table(201);
    for (int n = 1; n <= 200; ++n)
        table[static_cast<std::size_t>(n)] = "M" + std::to_string(n) + " #";
    return table;
}
