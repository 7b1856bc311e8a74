#pragma once

namespace velmora {

// The toolkit's application-wide settings, applied once the application object exists:
// names, right-to-left layout, the Persian locale, the basic controls style, the bundled
// fonts, and Qt Quick's software renderer where no graphics processor is there to draw.
// The program and the tests that load its main window share them.
void applyToolkitSettings();

}
