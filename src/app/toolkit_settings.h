#pragma once

namespace velmora {

// The toolkit's application-wide settings, applied once the application object exists:
// names, right-to-left layout, the Persian locale, the basic controls style and the bundled
// fonts. The program and the tests that load its main window share them.
void applyToolkitSettings();

}
