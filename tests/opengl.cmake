# The OpenGL renderer's tests: the cache on a counting driver, the renderer
# in a window of its own under Xvfb, and the 2D picture tests run again
# through OpenGL at 320 x 200 and 640 x 400 against the software goldens.
set(QVR2_OPENGL_LEAKS ${CMAKE_CURRENT_LIST_DIR}/support/opengl_leaks.supp)

foreach(gl_test test_opengl test_opengl_cache test_hw_trick)
  if(TARGET ${gl_test})
    target_link_libraries(${gl_test} PRIVATE wadwriter)
  endif()
endforeach()
if(TARGET test_opengl)
  if(TARGET qvr2dataset)
    add_dependencies(test_opengl qvr2dataset)
  endif()
  target_compile_definitions(test_opengl PRIVATE
    QVR2DATA_DIR="${CMAKE_BINARY_DIR}/data"
    QVR2_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")
endif()

# The picture tests of each program that compare with a golden and draw
# the same through OpenGL. Left out: the pictures with text blended over
# the tests' magenta background (the rankings' dead players, the weapon
# rings out of ammunition, the match tally), whose translucency tables
# quantise the mix further than the comparison allows; a test that also
# inspects the software screen (the flag icons); and, at double size, the
# open console, whose software form tints through colour maps.
set(QVR2_GL_PICTURES_test_hud_screen
  "HudScreen.*:Overlay.ScoreTimeRingsAndLivesOfACooperativeGame:Overlay.HudItemDefinitionsMoveTheirItems:TitleCard.TheCardRestsWithTitleZoneActAndSubtitle:Overlay.DeveloperReadOutsFollowTheDebugBits:ScoresOverlay.CooperativeTotalsEmeraldsAndTheCrosshair:ScoresOverlay.TeamMatchShowsTheTeamScoresAndItsLimits:GametypeOverlay.TheTagBannerNamesThePlayersRole:GametypeOverlay.TheSpecialStageShowsItsTargetAndTimeLeft:GametypeOverlay.AnotherPlayersViewNamesThatPlayer:GametypeOverlay.SeenNamesAreColouredByTheSetting:GametypeOverlay.NetGameLinesForSpectatorsAndTheLastLife")
set(QVR2_GL_PICTURES_test_hud_screen_2x "-HudScreen.TheOpenConsoleShowsItsText")
set(QVR2_GL_PICTURES_test_hud_items
  "PowerIcons.ShieldInvincibilityAndSneakersDownTheRightEdge:RespawnLine.IsTheOnlyNetLineADeadPlayerSees:FlightDisplay.LinksDrillSpheresCapsuleScoreAndTime:FlightDisplay.TheMareTallyWithItsGrade:FlightDisplay.TheSphereTargetText:ReplayOverlay.ShowsTheRecordedResultsWhileTheScoresKeyIsHeld:EmblemCount.SinglePlayerScoresShowCollectedOfAll")
# The co-operative tally shows the level's last frame behind it in OpenGL
# (the frame kept as the exit began), which these tests never draw: their
# software pictures show the test's own background there.
set(QVR2_GL_PICTURES_test_inter_screen "TallyScreen.*-TallyScreen.CooperativeTallyMidCount:TallyScreen.BossLevelLeavesTheRowsOfTheMissingBonusesEmpty:TallyScreen.WithoutTallDigitsTheBonusRowsAreLeftOut:TallyScreen.MatchOfTenPlayersUsesTwoColumns")

foreach(picture_test test_hud_screen test_hud_items test_inter_screen)
  if(TARGET ${picture_test})
    foreach(scale 1 2)
      set(filter ${QVR2_GL_PICTURES_${picture_test}})
      if(DEFINED QVR2_GL_PICTURES_${picture_test}_${scale}x)
        set(filter "${filter}${QVR2_GL_PICTURES_${picture_test}_${scale}x}")
      endif()
      add_test(NAME ${picture_test}_opengl_${scale}x COMMAND ${picture_test} --gtest_filter=${filter})
      set_tests_properties(${picture_test}_opengl_${scale}x PROPERTIES
        ENVIRONMENT "QVR2_SCREEN_RENDERER=opengl;QVR2_SCREEN_SCALE=${scale};LSAN_OPTIONS=suppressions=${QVR2_OPENGL_LEAKS}"
        LABELS opengl)
    endforeach()
  endif()
endforeach()

# The OpenGL view's pictures need the data set built.
if(TARGET test_hw_view_picture AND TARGET qvr2dataset)
  add_dependencies(test_hw_view_picture qvr2dataset)
endif()
if(TARGET test_hw_view_walk AND TARGET qvr2dataset)
  add_dependencies(test_hw_view_walk qvr2dataset)
endif()
foreach(gl_test test_hw_effects_picture test_hw_things test_hw_md2)
  if(TARGET ${gl_test} AND TARGET qvr2dataset)
    add_dependencies(${gl_test} qvr2dataset)
  endif()
endforeach()
# The objects' and sky's comparison with the software pictures writes its
# colour add-on with the lump writer.
if(TARGET test_render_parity_things)
  target_link_libraries(test_render_parity_things PRIVATE wadwriter)
  if(TARGET qvr2dataset)
    add_dependencies(test_render_parity_things qvr2dataset)
  endif()
endif()
