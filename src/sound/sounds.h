// The tables of sound effects and songs: row numbers, row records and the
// names of the built-in rows.
#pragma once

#include "qtypes.h"

// Sound row flags.
inline constexpr int SF_TOTALLYSINGLE = 1;    // replaces another such sound from the same origin
inline constexpr int SF_NOMULTIPLESOUND = 2;  // never plays twice at once
inline constexpr int SF_OUTSIDESOUND = 4;     // heard from the nearest open sky
inline constexpr int SF_X4AWAYSOUND = 8;      // carries four times as far
inline constexpr int SF_X8AWAYSOUND = 16;     // carries eight times as far
inline constexpr int SF_NOINTERRUPT = 32;     // a restart from the same origin is refused
inline constexpr int SF_X2AWAYSOUND = 64;     // carries twice as far

// A row of the sound table.
struct sfxinfo_t {
    const char *name;  // at most 6 characters; the lump is "ds" + name
    int singular;      // a new start stops any channel already playing it
    int priority;      // higher wins a busy channel; 0 marks a free run-time slot
    int flags;         // SF_ bits
    int reserved;
    void *data;        // the backend's loaded sound, NULL until loaded
    int length;        // lump length in bytes, set when loaded
    int skinsound;     // -1, or the skin sound index this row stands for
    int usecount;
    int lumpnum;       // -1 until looked up
};

// A row of the song table.
struct musicinfo_t {
    const char *name;  // 6 characters; lumps "O_" + name and "D_" + name
    int lumpnum = 0;        // 0 until looked up
    void *data = nullptr;   // the cached song lump
    int handle = 0;         // the backend's song handle
};

// The sounds a skin may replace with its own.
enum skinsound_t : int {
    SKSSPIN,
    SKSPUTPUT,
    SKSPUDPUD,
    SKSALTOW1,
    SKSALTOW2,
    SKSALTOW3,
    SKSALTOW4,
    SKSALTDI1,
    SKSALTDI2,
    SKSALTDI3,
    SKSALTDI4,
    SKSVICTR1,
    SKSVICTR2,
    SKSVICTR3,
    SKSVICTR4,
    SKSJOLT,
    SKSSPNDSH,
    SKSZOOM,
    SKSSKID,
    SKSNONE,  // no built-in sound
    SKSGASP,
    SKSJUMP,
    NUMSKINSOUNDS
};

// Sound numbers: the rows of S_sfx.
enum sfxenum_t : int {
    sfx_None,
    sfx_altdi1,
    sfx_altdi2,
    sfx_altdi3,
    sfx_altdi4,
    sfx_altow1,
    sfx_altow2,
    sfx_altow3,
    sfx_altow4,
    sfx_victr1,
    sfx_victr2,  // 10
    sfx_victr3,
    sfx_victr4,
    sfx_gasp,
    sfx_jump,
    sfx_putput,
    sfx_pudpud,
    sfx_spin,
    sfx_spndsh,
    sfx_jolt,
    sfx_zoom,  // 20
    sfx_wdjump,
    sfx_land,
    sfx_bump,
    sfx_ceilht,
    sfx_climb,
    sfx_grind,
    sfx_slam,
    sfx_dash,
    sfx_hover,
    sfx_glide,  // 30
    sfx_swim,
    sfx_pushwl,
    sfx_spring,
    sfx_bkpoof,
    sfx_supert,
    sfx_wepchg,
    sfx_rail1,
    sfx_rail2,
    sfx_fire,
    sfx_gloop,  // 40
    sfx_ghit,
    sfx_wslap,
    sfx_splash,
    sfx_floush,
    sfx_wtrdng,
    sfx_dwnind,
    sfx_bubbl1,
    sfx_bubbl2,
    sfx_bubbl3,
    sfx_bubbl4,  // 50
    sfx_bubbl5,
    sfx_oneup,
    sfx_cgot,
    sfx_emfind,
    sfx_hoop1,
    sfx_hoop2,
    sfx_hoop3,
    sfx_ptally,
    sfx_chchng,
    sfx_tokget,  // 60
    sfx_keyget,
    sfx_boxpop,
    sfx_ammoup,
    sfx_gemup,
    sfx_medal,
    sfx_bonus,
    sfx_clapp,
    sfx_shlfir,
    sfx_shlwat,
    sfx_shlele,  // 70
    sfx_shlfrc,
    sfx_shlatr,
    sfx_shlbon,
    sfx_shlhit,
    sfx_menu1,
    sfx_menu2,
    sfx_menuok,
    sfx_menuno,
    sfx_menusl,
    sfx_typkey,  // 80
    sfx_chatms,
    sfx_cntdwn,
    sfx_cntgo,
    sfx_tick1,
    sfx_tock1,
    sfx_alarm,
    sfx_mswarp,
    sfx_gravch,
    sfx_prloop,
    sfx_fusebt,  // 90
    sfx_buzz1,
    sfx_qsx66,
    sfx_qsx6a,
    sfx_qsx73,
    sfx_rainin,
    sfx_litng1,
    sfx_litng2,
    sfx_litng3,
    sfx_litng4,
    sfx_drown,  // 100
    sfx_athun1,
    sfx_athun2,
    sfx_wind1,
    sfx_wind2,
    sfx_wind3,
    sfx_wind4,
    sfx_door1,
    sfx_itemup,
    sfx_door2,
    sfx_lift1,  // 110
    sfx_lose,
    sfx_liftst,
    sfx_crush,
    sfx_mixup,
    sfx_rumble,
    sfx_pop,
    sfx_quake,
    sfx_brkwal,
    sfx_brkglz,
    sfx_shield,  // 120
    sfx_shldls,
    sfx_spdpad,
    sfx_spkdth,
    sfx_fanspn,
    sfx_steam,
    sfx_lavabl,
    sfx_strpst,
    sfx_drip1,
    sfx_drip2,
    sfx_drip3,  // 130
    sfx_switch,
    sfx_lever,
    sfx_bell,
    sfx_horn,
    sfx_siren,
    sfx_gears,
    sfx_convey,
    sfx_chain,
    sfx_valve,
    sfx_crumbl,  // 140
    sfx_flgcap,
    sfx_enpop,
    sfx_ensee1,
    sfx_ensee2,
    sfx_radio,
    sfx_ensee3,
    sfx_enatk1,
    sfx_enatk2,
    sfx_spirit,
    sfx_xspirt,  // 150
    sfx_nbmper,
    sfx_nxbump,
    sfx_ncitem,
    sfx_nxitem,
    sfx_ngdone,
    sfx_nxdone,
    sfx_enatk3,
    sfx_enhit1,
    sfx_enhit2,
    sfx_zlkhrt,  // 160
    sfx_skid,
    sfx_bzfly,
    sfx_crabsn,
    sfx_fishjp,
    sfx_tankmv,
    sfx_turret,
    sfx_laser1,
    sfx_laser2,
    sfx_retro1,
    sfx_retro2,  // 170
    sfx_retro3,
    sfx_retro4,
    sfx_retro5,
    sfx_retro6,
    sfx_retro7,
    sfx_retro8,
    sfx_retroa,
    sfx_missl1,
    sfx_missl2,
    sfx_bomb1,  // 180
    sfx_bomb2,
    sfx_explo1,
    sfx_explo2,
    sfx_explo3,
    sfx_turtfr,
    sfx_mopain,
    sfx_dreadx,
    sfx_zap1,
    sfx_zap2,
    sfx_snap,  // 190
    sfx_hiss,
    sfx_whirr,
    sfx_clank,
    sfx_bsshit,
    sfx_bssdie,
    sfx_bssflt,
    sfx_bsslsr,
    sfx_bssfir,
    sfx_bsspnc,
    sfx_bsswrn,  // 200
    sfx_bssesc,
    sfx_bsslnd,
    sfx_bsscrg,
    sfx_bewar1,
    sfx_bewar2,
    sfx_bewar3,
    sfx_bewar4,
    sfx_bedie1,
    sfx_bedie2,
    sfx_behurt,  // 210
    sfx_befall,
    sfx_beflap,
    sfx_begoop,
    sfx_begrnd,
    sfx_beshot,
    sfx_bedeen,
    sfx_tyrnrx,
    sfx_vqm53,
    sfx_vqm9d,
    sfx_taunt1,  // 220
    sfx_taunt2,
    sfx_taunt3,
    sfx_taunt4,
    sfx_cheer1,
    sfx_cheer2,
    sfx_boo1,
    sfx_boo2,
    sfx_amb01,
    sfx_amb02,
    sfx_amb03,  // 230
    sfx_amb04,
    sfx_grab,
    sfx_amb05,
    sfx_amb06,
    sfx_amb07,
    sfx_amb08,
    sfx_amb09,
    sfx_amb10,
    sfx_amb11,
    sfx_amb12,  // 240
    sfx_amb13,
    sfx_amb14,
    sfx_ropemv,
    sfx_amb15,
    sfx_amb16,
    sfx_amb17,
    sfx_amb18,
    sfx_amb19,
    sfx_amb20,
    sfx_amb21,  // 250
    sfx_amb22,
    sfx_amb23,
    sfx_amb24,
    sfx_amb25,
    sfx_amb26,
    sfx_amb27,
    sfx_amb28,
    sfx_amb29,
    sfx_amb30,
    sfx_pwdown,  // 260
    sfx_amb31,
    sfx_amb32,
    sfx_amb33,
    sfx_ssfall,
    sfx_amb34,
    sfx_amb35,
    sfx_amb36,
    sfx_amb37,
    sfx_amb38,
    sfx_amb39,  // 270
    sfx_amb40,
    sfx_mach01,
    sfx_mach02,
    sfx_mach03,
    sfx_mach04,
    sfx_mach05,
    sfx_mach06,
    sfx_mach07,
    sfx_mach08,
    sfx_mach09,  // 280
    sfx_mach10,
    sfx_mach11,
    sfx_mach12,
    sfx_slide,
    sfx_mach13,
    sfx_mach14,
    sfx_mach15,
    sfx_mach16,
    sfx_mach17,
    sfx_mach18,  // 290
    sfx_mach19,
    sfx_mach20,
    sfx_mach21,
    sfx_mach22,
    sfx_mach23,
    sfx_mach24,
    sfx_mach25,
    sfx_mach26,
    sfx_mach27,
    sfx_mach28,  // 300
    sfx_mach29,
    sfx_mach30,
    sfx_mach31,
    sfx_mach32,
    sfx_mach33,
    sfx_mach34,
    sfx_mach35,
    sfx_mach36,
    sfx_mach37,
    sfx_mach38,  // 310
    sfx_mach39,
    sfx_mach40,
    sfx_voc01,
    sfx_voc02,
    sfx_voc03,
    sfx_voc04,
    sfx_voc05,
    sfx_voc06,
    sfx_voc07,
    sfx_voc08,  // 320
    sfx_voc09,
    sfx_voc10,
    sfx_voc11,
    sfx_voc12,
    sfx_voc13,
    sfx_voc14,
    sfx_voc15,
    sfx_voc16,
    sfx_voc17,
    sfx_voc18,  // 330
    sfx_voc19,
    sfx_voc20,
    sfx_voc21,
    sfx_voc22,
    sfx_voc23,
    sfx_voc24,
    sfx_voc25,
    sfx_voc26,
    sfx_voc27,
    sfx_voc28,  // 340
    sfx_voc29,
    sfx_voc30,
    sfx_voc31,
    sfx_voc32,
    sfx_fx01,
    sfx_fx02,
    sfx_fx03,
    sfx_fx04,
    sfx_fx05,
    sfx_fx06,  // 350
    sfx_fx07,
    sfx_fx08,
    sfx_fx09,
    sfx_fx10,
    sfx_fx11,
    sfx_fx12,
    sfx_fx13,
    sfx_fx14,
    sfx_fx15,
    sfx_fx16,  // 360
    sfx_fx17,
    sfx_fx18,
    sfx_fx19,
    sfx_fx20,
    sfx_fx21,
    sfx_fx22,
    sfx_fx23,
    sfx_fx24,
    sfx_fx25,
    sfx_fx26,  // 370
    sfx_fx27,
    sfx_fx28,
    sfx_fx29,
    sfx_fx30,
    sfx_fx31,
    sfx_fx32,
    sfx_fx33,
    sfx_fx34,
    sfx_fx35,
    sfx_fx36,  // 380
    sfx_fx37,
    sfx_fx38,
    sfx_fx39,
    sfx_fx40,
    sfx_fx41,
    sfx_fx42,
    sfx_fx43,
    sfx_fx44,
    sfx_fx45,
    sfx_fx46,  // 390
    sfx_fx47,
    sfx_fx48,
    sfx_jing01,
    sfx_jing02,
    sfx_jing03,
    sfx_jing04,
    sfx_jing05,
    sfx_jing06,
    sfx_jing07,
    sfx_jing08,  // 400
    sfx_jing09,
    sfx_jing10,
    sfx_jing11,
    sfx_jing12,
    sfx_jing13,
    sfx_jing14,
    sfx_jing15,
    sfx_jing16,

    // Run-time slots named fre001 .. fr1504; skin sounds take them from 1209.
    sfx_freeslot0,
    sfx_skinsoundslot0 = sfx_freeslot0 + 800,
    sfx_lastfreeslot = sfx_freeslot0 + 1503,

    // Built-in rows added after the run-time slots, so that no numbered row
    // moves: the hidden-item reveal, the flight mode's drill start and loop,
    // and the level-pass jingle of the emerald hunt; then the movers' and
    // blocks' sounds.
    sfx_hidden,
    sfx_drill1,
    sfx_drill2,
    sfx_lvpass,
    sfx_pstop,    // a crusher or mover hits its stop
    sfx_laser,    // a laser block fires
    sfx_appear,   // a block appears
    sfx_retro9,   // a question block is bumped
    sfx_stomper,  // a stomper block lands
    NUMSFX
};
static_assert(sfx_freeslot0 == 409 && sfx_skinsoundslot0 == 1209 && sfx_lastfreeslot == 1912);
static_assert(sfx_hidden == 1913 && sfx_pstop == 1917 && NUMSFX == 1922);

// Rows that other modules name by number.
static_assert(sfx_altdi1 == 1 &&
              sfx_altow1 == 5 &&
              sfx_victr1 == 9 &&
              sfx_jump == 14 &&
              sfx_spin == 17 &&
              sfx_jolt == 19 &&
              sfx_drown == 100 &&
              sfx_itemup == 108 &&
              sfx_lose == 111 &&
              sfx_mixup == 114 &&
              sfx_pop == 116 &&
              sfx_shield == 120 &&
              sfx_shldls == 121 &&
              sfx_spdpad == 122 &&
              sfx_spkdth == 123 &&
              sfx_strpst == 127 &&
              sfx_flgcap == 141 &&
              sfx_radio == 145 &&
              sfx_spirit == 149 &&
              sfx_xspirt == 150 &&
              sfx_nbmper == 151 &&
              sfx_nxbump == 152 &&
              sfx_ncitem == 153 &&
              sfx_nxitem == 154 &&
              sfx_ngdone == 155 &&
              sfx_nxdone == 156 &&
              sfx_zlkhrt == 160 &&
              sfx_skid == 161 &&
              sfx_retro3 == 171 &&
              sfx_retro4 == 172 &&
              sfx_retro5 == 173 &&
              sfx_retro6 == 174 &&
              sfx_retro7 == 175 &&
              sfx_retro8 == 176 &&
              sfx_grab == 232 &&
              sfx_ropemv == 243 &&
              sfx_pwdown == 260 &&
              sfx_ssfall == 264 &&
              sfx_slide == 284);

inline constexpr int NUMFREESFXSLOTS = sfx_lastfreeslot + 1 - sfx_freeslot0;

// Song numbers: the rows of S_music. Row n of 1..1035 is the song of map n
// ("map01m" .. "map99m", "mapa0m" .. "mapzzm").
enum musicenum_t : int {
    mus_None,
    mus_map01m,
    mus_mapzzm = 1035,
    mus_titles,
    mus_read_m,
    mus_lclear,
    mus_invinc,
    mus_shoes,
    mus_minvnc,
    mus_drown,
    mus_gmover,
    mus_xtlife,
    mus_contsc,
    mus_supers,
    mus_chrsel,
    mus_credit,
    mus_racent,
    mus_osbl,
    NUMMUSIC
};
static_assert(mus_drown == 1042 && NUMMUSIC == 1051);

extern sfxinfo_t S_sfx[NUMSFX];
// Whether a number names a sound of the table (sfx_None names none).
inline bool S_ValidSound(INT64 id) { return id > sfx_None && id < NUMSFX; }
extern musicinfo_t S_music[NUMMUSIC];

// Name storage of the run-time slots (6 characters and a terminator each).
extern char freeslotnames[NUMFREESFXSLOTS][7];
