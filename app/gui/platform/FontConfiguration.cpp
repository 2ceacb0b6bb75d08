#include "app/gui/platform/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

namespace pelto::gui {

void LoadFontConfiguration() {
    // A configuration that cannot be read leaves Qt to find that out and use its fallbacks.
    (void)FcInit();
}

} // namespace pelto::gui
