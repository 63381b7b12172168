// CD audio.
#pragma once

void I_ShutdownCD();

// Pause and resume the CD music with the game's sound.
void I_PauseCD();
void I_ResumeCD();

void I_InitCD();
// Per-pass update of the CD audio.
void I_UpdateCD();
