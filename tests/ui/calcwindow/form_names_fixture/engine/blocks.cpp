// Names handed to a helper that makes the by-name call with a variable.
#include <string>

std::string block(const CalcHost& host)
{
    const auto field = [&](const char* name) { return host.text(name); };
    return field("MASHLON") + field("CHECKELLPR");
}
