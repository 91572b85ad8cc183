// Names the form has, and names misspelt in each way the check sees.
#include <string>

void fill(CalcHost& host, const std::string& side) // host.text("INACOMMENT")
{
    host.text("MASHLON");
    host.text("MASHLONN");
    host.setText("FLATTENING" + side, "");
    host.setText(std::string("FLATENING") + side, "");
    host.setText("FLATTENING", "");
    const char* flags[][2] = {{"ParaSchrEll", "CHECKELPAR"}, {"ParaSchrEll", "CHECKELLPAR"}};
    host.setChecked(flags[0][1], true);
}
