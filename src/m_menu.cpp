// The menus: the character-select entries, which the definitions of a
// level pack fill and the single-player menu shows.
#include "m_menu.h"

namespace {

constexpr UINT16 HIDDEN = MI_SPACE | MI_GRAYPATCH;

}  // namespace

// The first four entries are shown from the start.
menuitem_t PlayerMenu[MAXCHARACTERSLOTS] = {
    {MI_CALL}, {MI_CALL}, {MI_CALL}, {MI_CALL},
    {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN},
    {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN},
    {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN},
    {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN}, {HIDDEN},
};
description_t description[MAXCHARACTERSLOTS];
