#pragma once
// Full-screen background picture, opened from the Draw page.

namespace settings {
void openBackgroundWindow();
} // namespace settings
