// The date and time forms of the protocol, the NTv2 header and the
// coordinate lists' file names.
#include "engine/datetext.h"

#include <gtest/gtest.h>

TEST(DateText, FieldsTakeZerosInFrontAndTheYearFourDigits)
{
    const struct {
        CalcTime t;
        const char* protocol; // heading of a protocol entry
        const char* date;     // NTv2 CREATED / UPDATED
        const char* minute;   // coordinate list file name
    } cases[] = {
        {{2026, 12, 9, 0, 47, 5}, "09.12.2026 00:47:05", "20261209", "202612090047"},
        {{2026, 1, 2, 3, 4, 5}, "02.01.2026 03:04:05", "20260102", "202601020304"},
        {{1999, 10, 31, 23, 59, 59}, "31.10.1999 23:59:59", "19991031", "199910312359"},
        {{987, 3, 4, 5, 6, 7}, "04.03.0987 05:06:07", "09870304", "098703040506"},
        {{5, 3, 4, 5, 6, 7}, "04.03.0005 05:06:07", "00050304", "000503040506"},
        {{12026, 3, 4, 5, 6, 7}, "04.03.12026 05:06:07", "120260304", "1202603040506"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        EXPECT_EQ(protocolDateTime(c.t), c.protocol);
        EXPECT_EQ(compactDate(c.t), c.date);
        EXPECT_EQ(compactDateMinute(c.t), c.minute);
    }
}
