// The shell's message table (language-file section WINSHELL_STRING, the
// shell's aTexte) as the shell and its parts read it. The parts hold the
// shell's table by reference, so a change of language reaches them at once.
#pragma once

#include "ui/uimessages.h"

#include <cstddef>
#include <string>
#include <vector>

// Message n of the table; "" when the table has none.
inline std::string shellMessage(const std::vector<std::string>& texts, ShellMessage n)
{
    const auto number = static_cast<std::size_t>(n);
    return number >= 1 && number <= texts.size() ? texts[number - 1] : std::string();
}
