/*
 * Plays system sounds by alias. TON hands the alias to the installed player or, with none, to a
 * libcanberra context made on first use. A failed play falls back to the installed tone or to Qt's
 * beep. Player and fallback live in function-local statics, which the setters swap while returning
 * the old value.
 */
#include "appkit/beep.h"

#include <canberra.h>

#include <QApplication>

#include <utility>

namespace {

bool playWithCanberra(const std::string& alias)
{
    // Created once; a failed creation stays null, so every later call returns false and beeps.
    static ca_context* context = [] {
        ca_context* created = nullptr;
        if (ca_context_create(&created) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Lattisculpt", nullptr);
        return created;
    }();
    if (!context)
        return false;
    const std::string name = soundNameOfAlias(alias);
    return ca_context_play(context, 0, CA_PROP_EVENT_ID, name.c_str(), nullptr) == CA_SUCCESS;
}

SoundPlayer& player()
{
    static SoundPlayer current;
    return current;
}

std::function<void()>& beepFallback()
{
    static std::function<void()> current;
    return current;
}

} // namespace

std::string soundNameOfAlias(const std::string& alias)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"SystemHand", "dialog-error"},
        {"SystemAsterisk", "dialog-information"},
        {"SystemExclamation", "dialog-warning"},
        {"SystemQuestion", "dialog-question"},
        {"SystemDefault", "bell"},
        {".Default", "bell"},
        {"SystemStart", "service-login"},
        {"SystemExit", "service-logout"},
    };
    // For example, "SystemDefault" and ".Default" both give "bell", while an unlisted alias comes
    // back unchanged.
    for (const auto& [from, to] : kNames)
        if (alias == from)
            return to;
    return alias;
}

int TON(const std::string& alias)
{
    if (alias.empty())
        return 0;
    const bool played = player() ? player()(alias) : playWithCanberra(alias);
    if (!played) {
        if (beepFallback())
            beepFallback()();
        else
            QApplication::beep();
    }
    // Always 0, whether the sound played or not.
    return 0;
}

SoundPlayer setSoundPlayer(SoundPlayer next)
{
    return std::exchange(player(), std::move(next));
}

std::function<void()> setBeepFallback(std::function<void()> beep)
{
    return std::exchange(beepFallback(), std::move(beep));
}
