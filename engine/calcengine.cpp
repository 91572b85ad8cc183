// CalcEngine: construction, messages and the window's services.
#include "engine/calcengine.h"

#include "lib/text.h"

CalcEngine::CalcEngine(CalcHost& host) : host_(host) {}

const std::string& CalcEngine::MSG(CalcMessage message) const
{
    static const std::string empty;
    const int n = static_cast<int>(message);
    if (n < 0 || static_cast<std::size_t>(n) >= aTexte.size())
        return empty;
    return aTexte[static_cast<std::size_t>(n)];
}

std::string CalcEngine::MSG(CalcMessage n, std::initializer_list<std::string> values) const
{
    return lsx::fillIn(MSG(n), values);
}

std::string CalcEngine::NUM(long long value)
{
    return std::to_string(value);
}

void CalcEngine::INITSTATUSTIMER()
{
    lStatusTakt = false;
    host_.INITSTATUSTIMER();
}

void CalcEngine::VOEVENTLOOP()
{
    host_.VOEVENTLOOP();
}

EventPump CalcEngine::pump()
{
    return [this] { host_.VOEVENTLOOP(); };
}
