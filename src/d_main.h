// Start-up and the main loop.
#pragma once

// The build's revision text.
extern const char *comprevision;
