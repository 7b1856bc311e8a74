#pragma once

namespace velmora {
// Registers the bundled Vazirmatn and Material Icons fonts and makes Vazirmatn the
// application font. Safe to call more than once.
void loadApplicationFonts();
}
