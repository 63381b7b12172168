// Joysticks.
#pragma once

// Closes the joysticks and SDL's joystick subsystem.
void I_ShutdownInput();
