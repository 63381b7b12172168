// The sound and music backend.
#pragma once

void I_ShutdownSound();
void I_ShutdownMusic();
