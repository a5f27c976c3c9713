; The option pages of linkpeer, the fake game of the lobby's link.
; Written by corvane_write_samples (testing/src/SampleLobbyOptions.cpp).
[PAGE_INFO]
2 0
[BUTTON]
8 200 48 216
160 200 200 216
[PAGE_0]
7 190
TEXT 8 4 198 20 0 LP_TITLE
EDIT 8 24 198 40 0 1 LP_SERVER 1 LP_SERVER_DEFAULT
COMBOBOX 8 44 198 144 0 1 LP_MAP 4 LP_MAPS 0
CHECKBOX 8 68 198 84 0 1 LP_FF 0 1 LP_FF
; the player's own tag stays out of the session's text
EDIT 8 88 198 104 1 1 LP_TAG 0
OPTION 8 112 198 128 0 1 LP_COOP 1 1 1 1 LP_COOP
  CHECKBOX 24 132 194 148 0 1 LP_RESPAWN 1 1 LP_RESPAWN
OPTION 8 152 198 168 0 1 LP_VERSUS 0 1 0 1 LP_VERSUS
[PAGE_1]
3 330
OPTION 8 4 198 20 0 1 LP_LIMITS 1 2 2 1 LP_LIMITS
  OPTION 24 24 194 40 0 1 LP_TIME 1 3 1 1 LP_TIME
    COMBOBOX 40 44 190 144 0 1 LP_MINUTES 3 LP_TEN LP_TWENTY LP_THIRTY 1
  EDIT 24 68 194 84 0 1 LP_SCORE 1 LP_SCORE_DEFAULT
TEXT 8 200 198 216 0 LP_NOTE
TEXT 8 310 198 326 0 LP_END

[LP_TITLE]
en=Link|Peer|session
de=Link-Peer-Sitzung
[LP_SERVER]
en=Server:|
de=Server:|
[LP_SERVER_DEFAULT]
en=Peer|Yard
[LP_MAP]
en=Map:|
de=Karte:|
[LP_MAPS]
en=Yard?Docks?Tower?Compound
de=Hof?Hafen?Turm?Gelaende
[LP_FF]
en=Friendly|fire
de=Eigenbeschuss
[LP_TAG]
en=My|tag:|
de=Mein|Kuerzel:|
[LP_COOP]
en=Cooperative
de=Kooperativ
[LP_RESPAWN]
en=Respawn
de=Wiedereinstieg
[LP_VERSUS]
en=Versus
de=Gegeneinander
[LP_LIMITS]
en=Limits
de=Grenzen
[LP_TIME]
en=Time|limit
de=Zeitlimit
[LP_MINUTES]
en=Minutes:|
de=Minuten:|
[LP_TEN]
en=10
[LP_TWENTY]
en=20
[LP_THIRTY]
en=30
[LP_SCORE]
en=Score|limit:|
de=Punktelimit:|
[LP_SCORE_DEFAULT]
en=50
[LP_NOTE]
en=Scroll|for|more
de=Weiter|unten|mehr
[LP_END]
en=End|of|the|rules
de=Ende|der|Regeln
