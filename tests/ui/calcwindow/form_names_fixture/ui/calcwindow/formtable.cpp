// clang-format off
const std::array<ControlSpec, kControlCount> kControls = {{
    {"ODCMASHLON", Kind::Edit, 100, 0, 0, 10, 10, Style::ER, 2, "", 0, "", 0},
    {"ODCFLATTENINGQ", Kind::Edit, 101, 0, 0, 10, 10, Style::EN, 2, "", 0, "", 0},
    {"ODCFLATTENINGZ", Kind::Edit, 102, 0, 0, 10, 10, Style::EN, 2, "", 0, "", 0},
    {"OCCCHECKELLPAR", Kind::CheckBox, 103, 0, 0, 10, 10, Style::X, 2, "", 0, "", 0},
}};
// clang-format on
