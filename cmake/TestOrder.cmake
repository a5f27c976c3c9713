# Test programs whose cases run in their own order, never shuffled: a case
# leaves state behind that a later case of the same process trips over.
# Mending the case that leaks lets the program be shuffled again; remove it
# from this list then.
set(CORVANE_TEST_ORDERED
  # With seed 7, PlayerControls.TheUseKeyOpensTheDoorInFront and
  # MissionPlay.TheReplayJournalOfTheRunPlaysBackToItsEnd fail after some of
  # the cases that fork from the one assembled game (UserInputs/DamagedInput's
  # damaged save among them); each passes in the program's own order.
  kelvra_game_tests
)
