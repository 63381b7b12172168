// Screenshots and movies.
#pragma once

#include "qtypes.h"

struct event_t;

// Screenshot and movie keys; true when the event was eaten.
boolean M_ScreenshotResponder(event_t *ev);

// A movie is being recorded; a screenshot is wanted after the next frame.
extern INT32 moviemode;
extern boolean takescreenshot;
void M_SaveFrame();
void M_DoScreenShot();
