// Screenshots and movies.
#pragma once

#include "qtypes.h"

struct event_t;

// Screenshot and movie keys; true when the event was eaten.
boolean M_ScreenshotResponder(event_t *ev);
