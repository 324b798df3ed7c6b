#pragma once

namespace kelvo {

// Which of the two themes: dark text on light surfaces, or light text on dark surfaces.
enum class Brightness {
    Light,
    Dark,
};

} // namespace kelvo
