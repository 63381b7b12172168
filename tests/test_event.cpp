// The input event ring and the order in which responders see events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "d_event.h"
#include "g_game.h"
#include "g_input.h"
#include "m_cheat.h"
#include "m_menu.h"
#include "m_screenshot.h"

namespace {

// One entry is logged per responder call. The defaulted comparison lets whole logs be checked
// against an expected vector.
struct Seen {
  char who;
  INT32 data1;
  bool operator==(const Seen &) const = default;
};

// The recorders sit in a table of plain function pointers, so their lambdas can't capture and this
// state has to live outside the fixture.
std::vector<Seen> seen;
std::string eaters;  // responders (by letter) that eat every event
void (*on_game)(event_t *) = nullptr;

// Logs before it decides, so a responder that eats an event still appears in the log as the last
// letter of that event's chain.
boolean Record(char who, event_t *ev) {
  seen.push_back({who, ev->data1});
  return eaters.find(who) != std::string::npos;
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = eventresponders;
    // The initializers are positional: s, c, m, k and g fill the screenshot, cheat, menu, console
    // and game slots in turn.
    eventresponders = {[](event_t *ev) { return Record('s', ev); }, [](event_t *ev) { return Record('c', ev); },
                       [](event_t *ev) { return Record('m', ev); }, [](event_t *ev) { return Record('k', ev); },
                       [](event_t *ev) {
                         if (on_game) on_game(ev);
                         return Record('g', ev);
                       }};
    eventhead = eventtail = 0;
    seen.clear();
    eaters.clear();
    on_game = nullptr;
    // Cheats are offered only in this state with no action pending, so a test starts with the full
    // five-letter chain unless it changes one of them.
    gamestate = GS_TITLESCREEN;
    gameaction = GA_NONE;
  }
  void TearDown() override {
    // The real table must come back, because the wiring test at the end compares it with the
    // engine's own functions.
    eventresponders = saved_;
    gamestate = GS_NONE;
  }

  static void Post(INT32 data1) {
    const event_t ev = {ev_keydown, data1, 0, 0};
    D_PostEvent(&ev);
  }

  static std::string Chain() {
    std::string who;
    for (const Seen &s : seen) who += s.who;
    return who;
  }

 private:
  eventresponders_t saved_{};
};

TEST_F(Events, EmptyRingOffersNothing) {
  D_ProcessEvents();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(eventtail, 0);
}

TEST_F(Events, PostCopiesTheEventAndDrainKeepsOrder) {
  event_t ev = {ev_joystick, 2, JOYAXIS_UNCHANGED, -5};
  D_PostEvent(&ev);
  ev.data1 = 99;  // the ring holds a copy
  EXPECT_EQ(eventhead, 1);
  EXPECT_EQ(events[0].type, ev_joystick);
  EXPECT_EQ(events[0].data1, 2);
  EXPECT_EQ(events[0].data2, JOYAXIS_UNCHANGED);
  EXPECT_EQ(events[0].data3, -5);

  eaters = "scmk";  // every event stops at the screenshot responder
  for (INT32 k = 10; k < 13; k++) Post(k);
  D_ProcessEvents();
  EXPECT_EQ(seen, (std::vector<Seen>{{'s', 2}, {'s', 10}, {'s', 11}, {'s', 12}}));
  EXPECT_EQ(eventtail, eventhead);
}

TEST_F(Events, TheFirstResponderThatEatsStopsTheChain) {
  struct Case {
    const char *eaters;
    const char *chain;
  };
  // Eating in g gives the same chain as eating nowhere, since g is last. With "mk", m stops the
  // event before k is asked.
  const Case cases[] = {
      {"", "scmkg"}, {"s", "s"}, {"c", "sc"}, {"m", "scm"}, {"k", "scmk"}, {"g", "scmkg"}, {"mk", "scm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.eaters);
    seen.clear();
    eaters = c.eaters;
    Post(1);
    D_ProcessEvents();
    EXPECT_EQ(Chain(), c.chain);
  }
}

TEST_F(Events, CheatsAreOfferedOnlyOnTheTitleScreenWithNoActionPending) {
  struct Case {
    gamestate_t state;
    gameaction_t action;
    const char *chain;
  };
  const Case cases[] = {
      {GS_TITLESCREEN, GA_NONE, "scmkg"},
      {GS_TITLESCREEN, GA_NEXTLEVEL, "smkg"},
      {GS_LEVEL, GA_NONE, "smkg"},
      {GS_TIMEATTACK, GA_NONE, "smkg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " action " << c.action);
    seen.clear();
    gamestate = c.state;
    gameaction = c.action;
    Post(1);
    D_ProcessEvents();
    EXPECT_EQ(Chain(), c.chain);
  }
}

// The ring shows only the distance from tail to head modulo 128. From 37, 130 posts leave the head
// at 39, so the drain reads slots 37 and 38, where posts 128 and 129 have replaced 0 and 1. After
// 128 or 256 posts head equals tail and the ring looks empty.
TEST_F(Events, OverflowKeepsOnlyTheNewestPostsModulo128) {
  struct Case {
    int posts;
    std::vector<INT32> processed;
  };
  const Case cases[] = {{127, {}}, {128, {}}, {130, {128, 129}}, {256, {}}};
  eaters = "s";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.posts);
    seen.clear();
    eventhead = eventtail = 37;  // wherever the ring happens to stand
    for (int i = 0; i < c.posts; i++) Post(i);
    D_ProcessEvents();
    std::vector<INT32> got;
    for (const Seen &s : seen) got.push_back(s.data1);
    // 127 posts are the most the ring can hold, so only the count and both ends are checked here
    // and the empty list in the table is not used.
    if (c.posts == 127) {
      ASSERT_EQ(got.size(), 127u);
      EXPECT_EQ(got.front(), 0);
      EXPECT_EQ(got.back(), 126);
    } else {
      EXPECT_EQ(got, c.processed);
    }
  }
}

TEST_F(Events, EventsPostedDuringTheDrainAreDrainedToo) {
  // Each event below 3 posts its successor while it is being handled, so the drain has to compare
  // against the current head, not one read at the start. Event 3 posts nothing, which ends the
  // loop.
  on_game = [](event_t *ev) {
    if (ev->data1 < 3) Post(ev->data1 + 1);
  };
  eventhead = eventtail = MAXEVENTS - 1;  // and across the wrap of the ring
  Post(0);
  D_ProcessEvents();
  std::vector<INT32> games;
  for (const Seen &s : seen)
    if (s.who == 'g') games.push_back(s.data1);
  EXPECT_EQ(games, (std::vector<INT32>{0, 1, 2, 3}));
  EXPECT_EQ(eventtail, eventhead);
  // Event 0 takes the last slot and 1, 2 and 3 take slots 0 to 2, leaving the head at 3.
  EXPECT_EQ(eventhead, 3);
}

// Uses no fixture, since Events would put its recorders in place of the functions compared here.
TEST(EventChain, IsWiredToTheEngineRespondersInOrder) {
  EXPECT_EQ(eventresponders.screenshot, &M_ScreenshotResponder);
  EXPECT_EQ(eventresponders.cheat, &cht_Responder);
  EXPECT_EQ(eventresponders.menu, &M_Responder);
  EXPECT_EQ(eventresponders.console, &CON_Responder);
  EXPECT_EQ(eventresponders.game, &G_Responder);
}

}  // namespace
