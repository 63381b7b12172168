// Story screens and screen wipes.
#pragma once

#include "qtypes.h"

// True while a screen wipe runs.
extern boolean WipeInAction;
