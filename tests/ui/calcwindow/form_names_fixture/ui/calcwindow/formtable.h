// A form of four controls.
inline constexpr std::size_t kControlCount = 4;
