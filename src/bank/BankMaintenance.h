#pragma once
// The Home page's two upkeep actions: make every question available again,
// and replace the whole database by the blank one. Both ask first.

namespace bank {
void resetBank();
void initializeSystem();
} // namespace bank
