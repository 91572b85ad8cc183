// Names looked up in a loop, as the host does for the controls that stay on.
constexpr const char* kStay[] = {"CHECKELLPAR", "MASHLN"};

void stay(Form& form)
{
    for (const char* n : kStay)
        form.control(n);
}
