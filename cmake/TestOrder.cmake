# Test programs whose cases run in their own order, never shuffled: a case
# leaves state behind that a later case of the same process trips over.
# Mending the case that leaks lets the program be shuffled again; remove it
# from this list then. Every program runs shuffled today.
set(CORVANE_TEST_ORDERED
)

# Programs that keep their shards however few places a run has
# (CORVANE_TEST_PLACES, cmake/TestShards.cmake): their cases would leave state
# behind that a case dealt into the same shard in another order trips over.
# Mending the case that leaks takes the program off this list. Every program
# runs in any layout today.
set(CORVANE_TEST_KEEP_SHARDS
)

# Cases that must be their program's only case in a process: each forks from
# or checks state that the program builds once (the assembled game, the
# configuration component's one object), so in a shard behind another case
# they could only skip. Each runs as a test of its own, "<program>.alone.<case>",
# and the program's shards leave it out. Entries are "program:Suite.Case".
set(CORVANE_TEST_ALONE
  kelvra_game_tests:MainMenuGolden.TheGameOpensOnTheMainMenuWithItsCursor
  kelvra_game_tests:MissionPlayGolden.TheGamesOwnFramesDrawTheCommandLineRunAtThreeTicks
  kelvra_game_tests:SimCameraGolden.TheThirdPersonViewBehindASoldierInTheYard
  kelvra_game_tests:SimCameraGolden.TheYardsSkyCoversTheViewLookingUp
  kelvra_game_tests:SimCameraGolden.TheSoldierHoldsHisRifleStandingCrouchedAndProne
  kelvra_game_tests:SimCameraGolden.TheCompoundAssaultLoadsItsForcesAndShowsTheCompound
  kelvra_game_tests:VehicleLightsGolden.ThePatrolsJeepsHeadlightsGlowAtNight
  kelvra_game_tests:VehicleLightsGolden.ThePatrolsJeepsHeadlightsThrowPoolsOnTheGround
  kelvra_game_tests:EffectJoinsGolden.TheBuildingsDoorShowsItsBulletHoles
  Cenrick_tests:CoExtendedConfigClass.OneObjectWhoseDefaultFileIsInTheProfile
  kelvra_game_tests:SimCameraGolden.TheCompoundsHostagesAreHeldInTheSmallBuilding
  kelvra_game_tests:StormGolden.TheStormMissionShowsItsRainOverTheYard
  kelvra_game_tests:FogGame.AMissionsOwnFogTintsTheFarYardInItsColour
  kelvra_game_tests:SimCameraGolden.TheCompoundsStripMovesAndItsLampFlickers
  kelvra_game_tests:ExplosionGolden.AMediumBlastBurnsOverItsScorch
  kelvra_game_tests:SurfaceHolesGolden.RoundsIntoTheSmallBuildingsWallsAndFloorLeaveTheirHolesOnThem
)

# Programs whose cases mostly wait on real time (a protocol's resend and
# time-out periods, a service's fixed listener periods) and use little of a
# processor: smaller shards, so that the test run overlaps their waits.
# Entries are "program:cases per shard".
set(CORVANE_TEST_SHARD_SIZES
  Carrisk_tests:3
  Vantor_tests:10
  Chattock_tests:5
  tqnet_testservice_tests:9
)

# Programs whose cases mostly wait on real time, measured at a fifth to a half
# of a processor per second of their run: their shards run side by side as one
# test, "<program>.shards" (cmake/RunShardsSideBySide.sh), at most this many
# processes at once, so that a run with few places (two cores) is not held by
# their waits. Entries are "program:processes at once".
set(CORVANE_TEST_SIDE_BY_SIDE
  Carrisk_tests:8
  Vantor_tests:6
  tqnet_client_tests:6
  tqnet_connection_tests:4
  MirrendelCore_tests:6
  FriendsPlugin_tests:4
  Cenrick_tests:2
  Chattock_tests:4
  Sentrel_tests:4
  kelvra_sound_tests:4
  tqnet_testservice_tests:4
)
