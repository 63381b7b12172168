// CD audio.
#pragma once

void I_ShutdownCD();
