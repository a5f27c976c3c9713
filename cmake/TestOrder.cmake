# Test programs whose cases run in their own order, never shuffled: a case
# leaves state behind that a later case of the same process trips over.
# Mending the case that leaks lets the program be shuffled again; remove it
# from this list then. Every program runs shuffled today.
set(CORVANE_TEST_ORDERED
)
