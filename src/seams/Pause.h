#pragma once
// Dispatches window events for a while, so handlers can nest (Restore during
// a draw). Sleeps between events instead of spinning the processor.

void pauseProcessingEvents(int milliseconds);
