// System sounds.
//
// TON plays a system sound by its classic alias ("SystemHand",
// "SystemAsterisk", "SystemExclamation", ...) and returns at once; the
// sound plays asynchronously. The aliases map to freedesktop sound names
// (libcanberra); a sound that cannot be played gives the short beep of the
// windowing system instead. An empty alias plays nothing (hints that come
// often pass it).
#pragma once

#include <concepts>
#include <functional>
#include <string>

// Plays the alias; returns 0.
int TON(const std::string& alias = "SystemExclamation");
// Any argument that is not a text plays "SystemExclamation".
template <typename T>
requires(!std::convertible_to<T, std::string>) int TON(const T&)
{
    return TON();
}

// The freedesktop sound name of an alias; unknown aliases are passed on as
// they are.
std::string soundNameOfAlias(const std::string& alias);

// The player: receives the alias, returns false when the sound could not be
// played. The default plays through libcanberra. Returns the previous
// player; an empty function restores the default.
using SoundPlayer = std::function<bool(const std::string& alias)>;
SoundPlayer setSoundPlayer(SoundPlayer player);
// The fallback tone; the default is QApplication::beep. An empty function
// restores the default.
std::function<void()> setBeepFallback(std::function<void()> beep);
