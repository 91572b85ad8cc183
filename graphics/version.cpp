// Library version, runtime version code and start-up.
#include "graphics/context/graphics.h"

std::uint16_t gnRuntimeVersion = 0;

namespace {

// The version text of the runtime the library runs on.
constexpr const char* kRuntimeVersionText = "2.8";

} // namespace

double GETGRAPHICSVERSION()
{
    return 12.05;
}

int runtimeVersionCode(const std::string& versionText)
{
    static constexpr struct {
        const char* text;
        int code;
    } kCodes[] = {{"2.0", 20}, {"2.5", 25}, {"2.6", 26}, {"2.7", 27}, {"2.8", 28}};
    for (const auto& c : kCodes)
        if (versionText.find(c.text) != std::string::npos)
            return c.code;
    return 27;
}

int GETVOVERSION()
{
    gnRuntimeVersion = static_cast<std::uint16_t>(runtimeVersionCode(kRuntimeVersionText));
    return gnRuntimeVersion;
}

void INITFUNCTION()
{
    GETVOVERSION();
}
