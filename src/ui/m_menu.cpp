// The menus: the character-select entries, which the definitions of a
// level pack fill and the single-player menu shows.
#include "m_menu.h"

namespace {

constexpr menuitem_t SHOWN = {MI_CALL, nullptr, nullptr, M_ChoosePlayer, 0};
constexpr menuitem_t HIDDEN = {MI_SPACE | MI_GRAYPATCH, nullptr, nullptr, M_ChoosePlayer, 0};

}  // namespace

// The first four entries are shown from the start.
menuitem_t PlayerMenu[MAXCHARACTERSLOTS] = {
    SHOWN,  SHOWN,  SHOWN,  SHOWN,  HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN,
    HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN,
    HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN, HIDDEN,
};
description_t description[MAXCHARACTERSLOTS];
