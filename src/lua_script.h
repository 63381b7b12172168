// The Lua bindings as seen by the rest of the engine.
#pragma once

// Makes any Lua value bound to this address invalid; called for every freed zone block.
void LUA_InvalidateUserdata(void *data);
