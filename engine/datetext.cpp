#include "engine/datetext.h"

namespace {

// A day, month, hour, minute or second: two digits, a zero in front.
std::string twoDigits(int v)
{
    return std::string(v < 10 ? "0" : "") + std::to_string(v);
}

// A year: at least four digits, zeros in front.
std::string fourDigits(int year)
{
    const std::string text = std::to_string(year);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

} // namespace

std::string protocolDateTime(const CalcTime& t)
{
    return twoDigits(t.day) + "." + twoDigits(t.month) + "." + fourDigits(t.year) + " " +
           twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

std::string compactDate(const CalcTime& t)
{
    return fourDigits(t.year) + twoDigits(t.month) + twoDigits(t.day);
}

std::string compactDateMinute(const CalcTime& t)
{
    return compactDate(t) + twoDigits(t.hour) + twoDigits(t.minute);
}
