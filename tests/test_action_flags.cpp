// The replaced-action flags that keep the per-call replacement test cheap.
#include <gtest/gtest.h>

#include "p_action.h"

namespace {

TEST(ActionFlags, NamesMatchInAnyCaseAndUnknownOrFixedActionsStayPlain) {
  P_ClearActionReplacements();
  EXPECT_FALSE(P_ActionReplaced("A_Explode"));
  P_SetActionReplaced("a_explode", true);
  EXPECT_TRUE(P_ActionReplaced("A_Explode"));
  // Another call site spelling the name differently finds the same row.
  EXPECT_TRUE(P_ActionReplaced("A_EXPLODE"));
  EXPECT_FALSE(P_ActionReplaced("A_Scream"));

  P_SetActionReplaced("A_NoSuchAction", true);
  EXPECT_FALSE(P_ActionReplaced("A_NoSuchAction"));
  P_SetActionReplaced("A_InfoState", true);
  EXPECT_FALSE(P_ActionReplaced("A_InfoState"));

  // Setting twice and clearing once leaves nothing replaced.
  P_SetActionReplaced("A_EXPLODE", true);
  P_SetActionReplaced("A_EXPLODE", false);
  EXPECT_FALSE(P_ActionReplaced("A_Explode"));
  P_SetActionReplaced("A_Pain", true);
  P_ClearActionReplacements();
  EXPECT_FALSE(P_ActionReplaced("A_Pain"));
}

}  // namespace
