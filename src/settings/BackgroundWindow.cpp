#include "settings/BackgroundWindow.h"

namespace settings {
void openBackgroundWindow() {}
} // namespace settings
